// The canvas's commands and lists on a file of 10,000 rulesets (the first
// 10,000 of a generated stylesheet: @media runs, nested rules, raw at-rules):
// - deleting 1,000 selected rulesets and undoing it, the way the Delete key
//   and then Undo do (selection, focus and undo step included);
// - ordering the cards for display.

#include "BenchMain.h"
#include "GeneratedFile.h"

#include "canvas/CanvasController.h"
#include "canvas/DisplayOrder.h"
#include "canvas/RulesetFilter.h"
#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "workspace/Workspace.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using namespace velorin;
using model::CSSFile;

namespace {

constexpr qsizetype TenThousandRulesets = 10000;
constexpr qsizetype SelectedRulesets = 1000;

void BM_DeleteSelected1000Of10000(benchmark::State &state)
{
    const auto file = bench::generatedFileOfRulesets(TenThousandRulesets);
    workspace::Workspace workspace;
    platform::UndoManager undoManager;
    canvas::CanvasController controller(&workspace, &undoManager);
    workspace.setSelectedFile(file);

    // Every tenth card, spread over the whole file.
    QSet<model::RulesetId> selection;
    const model::CSSRulesetList cards = canvas::visibleRulesets(file->rulesets());
    for (qsizetype i = 0; i < cards.size() && selection.size() < SelectedRulesets; i += cards.size() / SelectedRulesets)
        selection.insert(cards[i]->id());
    const model::CSSRulesetPtr focused = cards[cards.size() / 2];
    selection.insert(focused->id());

    for (auto _ : state) {
        state.PauseTiming();
        workspace.setSelectedRuleset(focused);
        workspace.setSelectedRulesetIds(selection);
        QCoreApplication::processEvents(); // the turn ends, as between key presses
        state.ResumeTiming();

        controller.deleteSelectedRulesets();
        undoManager.undo();
    }

    if (file->rulesets().size() != TenThousandRulesets)
        state.SkipWithError("undo did not put every ruleset back");
    state.counters["rulesets"] = double(file->rulesets().size());
    state.counters["deleted"] = double(selection.size());
}

void BM_ArrangeForDisplay10000(benchmark::State &state)
{
    const auto file = bench::generatedFileOfRulesets(TenThousandRulesets);
    const model::CSSRulesetList cards = canvas::visibleRulesets(file->rulesets());
    qsizetype followers = 0;
    for (auto _ : state) {
        const canvas::DisplayOrder order = canvas::arrangeForDisplay(cards);
        followers = order.mediaChildIds.size();
        benchmark::DoNotOptimize(order.list.constData());
    }
    state.counters["cards"] = double(cards.size());
    state.counters["followers"] = double(followers);
}

BENCHMARK(BM_DeleteSelected1000Of10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrangeForDisplay10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return velorin::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
