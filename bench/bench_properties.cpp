// The property panel's live write of one keystroke: a declaration edited in
// a multi-selection of 10 rulesets of a 10,000-ruleset stylesheet. The write
// reaches the edited declaration and its 9 counterparts and marks the file
// changed; the dirty recomputation that follows on the next turn of the event
// loop is not part of it (BM_MarkChangedRecompute measures that).

#include "BenchMain.h"
#include "StylesheetGenerator.h"

#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "properties/PropertyEditorController.h"
#include "workspace/Workspace.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>

using namespace velorin;

namespace {

constexpr qsizetype TenThousandRulesets = 10000;
constexpr qsizetype SelectedRulesets = 10;

// The first 10,000 rulesets of a generated stylesheet big enough to hold them.
model::CSSFilePtr tenThousandRulesetFile()
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/bench/site.css"));
    qsizetype bytes = 1024 * 1024;
    for (;;) {
        const auto file = model::CSSFile::load(url, bench::generateStylesheet(bytes));
        if (file->rulesets().size() >= TenThousandRulesets) {
            file->setRulesets(file->rulesets().first(TenThousandRulesets));
            return file;
        }
        bytes *= 2;
    }
}

void BM_PanelKeystroke10Of10000(benchmark::State &state)
{
    const model::CSSFilePtr file = tenThousandRulesetFile();
    // Ten rulesets spread over the file that each have a "color" declaration.
    QList<model::CSSRulesetPtr> chosen;
    const qsizetype stride = TenThousandRulesets / SelectedRulesets;
    for (qsizetype start = 0; start < TenThousandRulesets && chosen.size() < SelectedRulesets; start += stride) {
        for (qsizetype i = start; i < TenThousandRulesets; ++i) {
            const model::CSSRulesetPtr &ruleset = file->rulesets().at(i);
            if (!ruleset->value(u"color") || chosen.contains(ruleset))
                continue;
            chosen.append(ruleset);
            break;
        }
    }
    if (chosen.size() != SelectedRulesets) {
        state.SkipWithError("not enough rulesets with a colour");
        return;
    }

    workspace::Workspace workspace;
    platform::UndoManager undo;
    workspace.setSelectedFile(file);
    QSet<velorin::model::ItemId> ids;
    for (const model::CSSRulesetPtr &ruleset : chosen)
        ids.insert(ruleset->id());
    workspace.setSelectedRulesetIds(ids);
    workspace.setSelectedRuleset(chosen.first());
    properties::PropertyEditorController panel(&workspace, &undo);

    properties::DeclarationId id;
    for (const model::CSSProperty &property : chosen.first()->properties()) {
        if (property.name == u"color") {
            id = property.id;
            break;
        }
    }
    panel.beginEdit(id);

    const QString name = QStringLiteral("color");
    const QString values[] = {QStringLiteral("#12345"), QStringLiteral("#123456")};
    qsizetype keystroke = 0;
    for (auto _ : state)
        panel.liveEdit(id, name, values[keystroke++ % 2]);

    qsizetype reached = 0;
    for (const model::CSSRulesetPtr &ruleset : chosen)
        reached += ruleset->value(u"color") == values[(keystroke - 1) % 2];
    if (reached != SelectedRulesets)
        state.SkipWithError("the keystroke did not reach every selected ruleset");
    state.counters["rulesets"] = double(file->rulesets().size());
    state.counters["selected"] = double(chosen.size());
}

BENCHMARK(BM_PanelKeystroke10Of10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return velorin::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
