// The nodes tab on a file of 10,000 rulesets (the first 10,000 of a
// generated stylesheet: @media runs, nested rules, raw at-rules, custom
// properties, data URIs), in a window-sized view on the offscreen platform:
// - from selecting the file to the first screen of cards painted into an
//   image (the cards' order, the column's layout and every visible card's
//   style computed afresh);
// - one scroll step: the view scrolled by one step and every visible card
//   painted again;
// - one keystroke in the filter on a file of 100,000 rulesets (about 25 MB):
//   the cards filtered and ordered again, and the screen painted;
// - one keystroke in the property panel on files of 1,000 and 100,000
//   rulesets (about 0.25 MB and 25 MB): the panel's live write of a value,
//   the unsaved-changes check that follows on the next turn, and the shown
//   cards painted again. The budget is 8 ms for the 100,000-ruleset file,
//   within twice the 1,000-ruleset figure: the check writes again only the
//   edited ruleset's block and compares only around it.
// - a design-token file of 478,160 custom properties (about 20 MB), in a
//   folder opened beside a small stylesheet: from selecting it to its cards
//   painted, with the longest stall of the event loop meanwhile (budget
//   50 ms) and while the folder loaded; its one card that uses var()
//   resolves it against the whole file's variables.

#include "BenchMain.h"
#include "DesignTokens.h"
#include "GeneratedFile.h"
#include "Stall.h"

#include "canvas/CanvasController.h"
#include "canvas/CardColumnView.h"
#include "canvas/CardListModel.h"
#include "canvas/ImageCache.h"
#include "canvas/NodeCanvasView.h"
#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "properties/PropertyEditorController.h"
#include "workspace/FileDisposal.h"
#include "workspace/Workspace.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <memory>

using namespace velorin;
using model::CSSFile;

namespace {

constexpr qsizetype TenThousandRulesets = 10000;
constexpr qsizetype HundredThousandRulesets = 100000;
const QSize windowContent(800, 760);

// One window's canvas, without a file until one is selected.
struct Canvas
{
    Canvas()
        : controller(&workspace, &undoManager)
        , view(&controller, nullptr, &images)
    {
        view.resize(windowContent);
        view.show();
        QCoreApplication::processEvents();
    }

    QImage paint()
    {
        QWidget *viewport = view.cardColumn()->viewport();
        QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        viewport->render(&image);
        return image;
    }

    workspace::Workspace workspace;
    platform::UndoManager undoManager;
    canvas::CanvasController controller;
    canvas::ImageCache images;
    canvas::NodeCanvasView view;
};

void BM_CardsFirstScreen10000(benchmark::State &state)
{
    const auto file = bench::generatedFileOfRulesets(TenThousandRulesets);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto canvas = std::make_unique<Canvas>();
            state.ResumeTiming();

            canvas->workspace.setSelectedFile(file);
            // The cards follow on the next turn of the event loop.
            QCoreApplication::processEvents();
            const QImage image = canvas->paint();
            benchmark::DoNotOptimize(image.constBits());

            state.PauseTiming();
            rows = canvas->view.cardModel()->rowCount();
            canvas->images.waitForReads();
        }
        state.ResumeTiming();
    }
    if (rows == 0)
        state.SkipWithError("no cards were shown");
    state.counters["cards"] = rows;
}

void BM_CardsScrollFrame(benchmark::State &state)
{
    const auto file = bench::generatedFileOfRulesets(TenThousandRulesets);
    Canvas canvas;
    canvas.workspace.setSelectedFile(file);
    QCoreApplication::processEvents();
    QScrollBar *bar = canvas.view.cardColumn()->verticalScrollBar();
    // From the middle of the file, downwards.
    const int start = bar->maximum() / 2;
    bar->setValue(start);
    canvas.paint();
    for (auto _ : state) {
        int next = bar->value() + bar->singleStep();
        if (next > bar->maximum())
            next = start;
        bar->setValue(next);
        const QImage image = canvas.paint();
        benchmark::DoNotOptimize(image.constBits());
    }
    canvas.images.waitForReads();
    state.counters["cards"] = canvas.view.cardModel()->rowCount();
    state.counters["step"] = bar->singleStep();
}

// Typing "card__title" into the filter and deleting it again, one key at a
// time, as the field passes each text on; the cards follow on the next turn
// of the event loop. The counters give the slowest keystroke and the time
// the field's taking the focus took.
void BM_FilterKeystroke100k(benchmark::State &state)
{
    const auto file = bench::generatedFileOfRulesets(HundredThousandRulesets);
    Canvas canvas;
    canvas.workspace.setSelectedFile(file);
    QCoreApplication::processEvents();
    canvas.paint();
    // The field takes the focus before the first key, as the filter field
    // tells the controller; what that prepares is timed on its own.
    QElapsedTimer focusing;
    focusing.start();
    canvas.controller.modifyState([](canvas::CanvasState &s) { s.searchFocused = true; });
    QCoreApplication::processEvents();
    const double focusMs = double(focusing.nsecsElapsed()) / 1e6;

    const QString word = QStringLiteral("card__title");
    const QStringList texts = bench::typedAndDeleted(word);
    qsizetype next = 0;
    double slowest = 0;
    int matches = -1;
    bool followed = true;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const QString &text = texts[next];
        next = (next + 1) % texts.size();
        canvas.controller.modifyState([&text](canvas::CanvasState &s) { s.searchText = text; });
        QCoreApplication::processEvents();
        const QImage image = canvas.paint();
        benchmark::DoNotOptimize(image.constBits());
        slowest = std::max(slowest, double(clock.nsecsElapsed()) / 1e6);
        followed = followed && !canvas.view.cardModel()->isUpdatePending();
        if (text == word)
            matches = canvas.view.cardModel()->rowCount();
    }
    canvas.images.waitForReads();
    if (!followed)
        state.SkipWithError("the cards did not follow the filter within the turn");
    else if (matches == 0)
        state.SkipWithError("no card matched the whole word");
    state.counters["rulesets"] = double(file->rulesets().size());
    state.counters["matches"] = matches;
    state.counters["slowest_ms"] = slowest;
    state.counters["focus_ms"] = focusMs;
}

void runPanelKeystroke(benchmark::State &state, qsizetype rulesetCount)
{
    const auto file = bench::generatedFileOfRulesets(rulesetCount);
    // The first ruleset with a colour, so that its card is on the first screen.
    model::CSSRulesetPtr edited;
    for (const model::CSSRulesetPtr &ruleset : file->rulesets()) {
        if (ruleset->value(u"color")) {
            edited = ruleset;
            break;
        }
    }
    if (!edited) {
        state.SkipWithError("no ruleset with a colour");
        return;
    }
    Canvas canvas;
    canvas.workspace.setSelectedFile(file);
    canvas.workspace.setSelectedRuleset(edited);
    QCoreApplication::processEvents();
    properties::PropertyEditorController panel(&canvas.workspace, &canvas.undoManager);
    properties::DeclarationId id;
    for (const model::CSSProperty &property : edited->properties()) {
        if (property.name == u"color") {
            id = property.id;
            break;
        }
    }
    panel.beginEdit(id);

    int checks = 0;
    QObject::connect(file.get(), &CSSFile::changed, file.get(), [&checks] { ++checks; });
    const QString name = QStringLiteral("color");
    const QString values[] = {QStringLiteral("#12345"), QStringLiteral("#123456")};
    qsizetype keystroke = 0;
    const auto type = [&] {
        const int before = checks;
        panel.liveEdit(id, name, values[keystroke++ % 2]);
        while (checks == before)
            QCoreApplication::processEvents();
        const QImage image = canvas.paint();
        benchmark::DoNotOptimize(image.constBits());
    };
    // The first check after loading writes and compares the whole file.
    type();
    for (auto _ : state)
        type();
    canvas.images.waitForReads();
    if (!file->hasUnsavedChanges() || edited->value(u"color") != values[(keystroke - 1) % 2])
        state.SkipWithError("the keystroke did not reach the file");
    state.counters["rulesets"] = double(file->rulesets().size());
    state.counters["MB"] = double(file->originalContent().size()) / (1024 * 1024);
}

void BM_PanelKeystroke1k(benchmark::State &state)
{
    runPanelKeystroke(state, 1000);
}

void BM_PanelKeystroke100k(benchmark::State &state)
{
    runPanelKeystroke(state, 100000);
}

void BM_CardsTokens478kFirstPaint(benchmark::State &state)
{
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto dir = std::make_unique<QTemporaryDir>();
        const auto write = [&dir](const QString &name, const QByteArray &text) {
            QFile out(dir->filePath(name));
            return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
        };
        if (!write(QStringLiteral("a.css"), ".a { color: red; }\n")
            || !write(QStringLiteral("tokens.css"), bench::designTokens(478160).toUtf8())) {
            dir.reset();
        }
        return dir;
    }();
    if (!folder) {
        state.SkipWithError("the folder could not be written");
        return;
    }
    const QUrl tokensUrl = QUrl::fromLocalFile(folder->filePath(QStringLiteral("tokens.css")));
    double openStall = 0;
    double selectStall = 0;
    double painted = 0;
    double loaded = 0;
    qsizetype cards = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = std::make_unique<Canvas>();
        QElapsedTimer opening;
        opening.start();
        canvas->workspace.openFolder(QUrl::fromLocalFile(folder->path()));
        openStall = std::max(openStall,
                             bench::longestStallUntil([&] { return !canvas->workspace.hasScanPending(); }, &opening));
        loaded = std::max(loaded, double(opening.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(canvas->paint().constBits());
        state.ResumeTiming();

        QElapsedTimer selecting;
        selecting.start();
        canvas->workspace.selectFile(tokensUrl);
        const canvas::CardListModel &model = *canvas->view.cardModel();
        const double untilShown = bench::longestStallUntil(
            [&] {
                const model::CSSFilePtr &file = canvas->workspace.selectedFile();
                return file && file->url() == tokensUrl && !model.rulesets().isEmpty()
                    && model.rulesets().first() == file->rulesets().first();
            },
            &selecting);
        QElapsedTimer painting;
        painting.start();
        const QImage image = canvas->paint();
        benchmark::DoNotOptimize(image.constBits());
        selectStall = std::max({selectStall, untilShown, double(painting.nsecsElapsed()) / 1e6});
        painted = std::max(painted, double(selecting.nsecsElapsed()) / 1e6);

        state.PauseTiming();
        cards = model.rulesets().size();
        canvas->images.waitForReads();
        canvas.reset();
        bench::longestStallUntil([] { return workspace::FileDisposal::isIdle(); });
        state.ResumeTiming();
    }
    if (cards != 3)
        state.SkipWithError("the token file's cards were not shown");
    state.counters["cards"] = double(cards);
    state.counters["longest_stall_ms"] = selectStall;
    state.counters["painted_ms"] = painted;
    // The folder's opening: its longest stall, and the time until both
    // files were loaded.
    state.counters["open_stall_ms"] = openStall;
    state.counters["loaded_ms"] = loaded;
}

BENCHMARK(BM_CardsFirstScreen10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsScrollFrame)->Unit(benchmark::kMillisecond);
// One pass over the word: typed, then deleted.
BENCHMARK(BM_FilterKeystroke100k)->Unit(benchmark::kMillisecond)->Iterations(22);
BENCHMARK(BM_PanelKeystroke1k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelKeystroke100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsTokens478kFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return velorin::bench::runBenchmarks<QApplication>(argc, argv);
}
