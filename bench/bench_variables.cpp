// The variables tab on a design-token sheet of 5,000 custom properties
// (colours, spacing, type scale and references between them, in a light
// :root block and a dark theme block), in a window-sized panel on the
// offscreen platform:
// - opening the tab: from making the panel to its first screen painted;
// - one keystroke in its filter field: the lists derived again and the
//   screen painted.
// And on the generated 50 MB stylesheet, on real frameworks' stylesheets
// written one after the other to 50 MB, and on a design-token file of
// 478,160 custom properties in two blocks (about 20 MB): the tab opened
// until its first screen is painted (budget 150 ms), the longest stall of
// the event loop meanwhile (budget 50 ms) and while the list fills in after
// (fill_stall_ms, same budget), the time until the list is whole, the
// longest stall while the list shown whole is made again with its first
// group folded and unfolded (regroup_stall_ms) and with a filter typed and
// cleared (filter_stall_ms), the memory the open tab holds once whole, and
// what the process still holds a second after the tab was left, beside what
// it held before (given back);
// and, to read those stalls by, the longest stall of a second of the event
// loop with nothing to do (idle_stall_ms), which on a busy machine is the
// system's scheduling alone. There, the time of an iteration is the tab's
// first screen alone: the fonts were loaded before (a panel painted on a
// small file), the screen is painted into memory painted before (as the
// window's is), and what each iteration does to measure memory is left out.

#include "BenchMain.h"
#include "DesignTokens.h"
#include "FrameworkFile.h"
#include "Stall.h"
#include "StylesheetGenerator.h"

#include "canvas/CanvasController.h"
#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "platform/Memory.h"
#include "platform/UndoManager.h"
#include "variables/VariablesController.h"
#include "variables/VariablesListView.h"
#include "variables/VariablesPanel.h"
#include "workspace/Workspace.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QUrl>

#include <functional>
#include <memory>

using namespace velorin;

namespace {

constexpr int tokenCount = 5000;
const QSize panelSize(800, 760);

using bench::designTokens;

struct Window
{
    Window()
        : controller(&workspace, &undoManager)
        , variables(&controller)
    {
        model::AppPreferences::shared().setAutoSave(false);
    }

    workspace::Workspace workspace;
    platform::UndoManager undoManager;
    canvas::CanvasController controller;
    variables::VariablesController variables;
};

QImage paint(variables::VariablesPanel &panel)
{
    QWidget *viewport = panel.listView()->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    viewport->render(&image);
    return image;
}

void BM_VariablesTab5000(benchmark::State &state)
{
    const model::CSSFilePtr file =
        model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/tokens.css")), designTokens(tokenCount));
    Window window;
    window.workspace.setSelectedFile(file);
    QCoreApplication::processEvents();
    int rows = 0;
    for (auto _ : state) {
        auto panel = std::make_unique<variables::VariablesPanel>(&window.variables);
        panel->resize(panelSize);
        panel->show();
        QCoreApplication::processEvents();
        const QImage image = paint(*panel);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        // The rest of the list fills in on later turns.
        bench::longestStallUntil([&] { return !panel->isFilling(); });
        rows = panel->listView()->model()->rowCount();
        panel.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (rows < tokenCount)
        state.SkipWithError("the list does not show every variable");
    state.counters["rows"] = rows;
}

void BM_VariablesFilter5000(benchmark::State &state)
{
    const model::CSSFilePtr file =
        model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/tokens.css")), designTokens(tokenCount));
    Window window;
    window.workspace.setSelectedFile(file);
    variables::VariablesPanel panel(&window.variables);
    panel.resize(panelSize);
    panel.show();
    QCoreApplication::processEvents();

    // Typing "color-blue" and deleting it again, one key at a time.
    const QStringList texts = bench::typedAndDeleted(QStringLiteral("color-blue"));
    qsizetype next = 0;
    for (auto _ : state) {
        const QString &text = texts[next];
        next = (next + 1) % texts.size();
        window.controller.modifyState([&text](canvas::CanvasState &s) { s.variableSearchText = text; });
        QCoreApplication::processEvents();
        bench::longestStallUntil([&] { return !panel.isFilling(); });
        const QImage image = paint(panel);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["rows"] = panel.listView()->model()->rowCount();
}

// A panel opened on a small file and painted: what the program loads once
// for the first text it shows (fonts, styles) is loaded, as it is in the
// window by the time the tab is opened.
void warmUp()
{
    Window window;
    window.workspace.setSelectedFile(
        model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/small.css")), designTokens(50)));
    variables::VariablesPanel panel(&window.variables);
    panel.resize(panelSize);
    panel.show();
    QCoreApplication::processEvents();
    const QImage image = paint(panel);
    benchmark::DoNotOptimize(image.constBits());
}

void measureTab(benchmark::State &state, const model::CSSFilePtr &file)
{
    warmUp();
    Window window;
    window.workspace.setSelectedFile(file);
    QCoreApplication::processEvents();
    // The first screen is painted into memory painted before, as the
    // window's is: a fresh image's pages cost more than the painting.
    QImage image(panelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    double openStall = 0;
    double fillStall = 0;
    double regroupStall = 0;
    double filterStall = 0;
    double filled = 0;
    double tabMemory = 0;
    double leaveStall = 0;
    double leftMemory = 0;
    double idleStall = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        platform::returnFreedMemory();
        // What the machine alone makes the event loop wait: a second of it
        // with nothing to do, beside which the stalls below are read.
        idleStall = std::max(idleStall, bench::stallOfLeaving([] {}));
        state.ResumeTiming();
        const double before = platform::residentMegabytes();
        QElapsedTimer opening;
        opening.start();
        auto panel = std::make_unique<variables::VariablesPanel>(&window.variables);
        panel->resize(panelSize);
        panel->show();
        // Until the list has rows to show (it fills the rest in on later
        // turns), then painted.
        openStall = std::max(
            openStall, bench::longestStallUntil([&] { return panel->listView()->model()->rowCount() > 0; }, &opening));
        panel->listView()->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        fillStall = std::max(fillStall, bench::longestStallUntil([&] { return !panel->isFilling(); }));
        filled = std::max(filled, double(opening.elapsed()));
        rows = panel->listView()->model()->rowCount();
        tabMemory = std::max(tabMemory, platform::residentMegabytes() - before);
        // On the list shown whole: its first group folded and unfolded, and
        // a filter typed and cleared at once, each until the list shows it.
        const QAbstractItemModel *model = panel->listView()->model();
        const auto changeStall = [&](const std::function<void()> &change) {
            const int shown = model->rowCount();
            QElapsedTimer changing;
            changing.start();
            change();
            return bench::longestStallUntil([&] { return !panel->isFilling() && model->rowCount() != shown; },
                                            &changing);
        };
        const model::RulesetId firstGroup = panel->listView()->listModel()->group(0).id;
        for (int turn = 0; turn < 2; ++turn)
            regroupStall = std::max(regroupStall, changeStall([&] { window.variables.toggleGroup(firstGroup); }));
        for (const QString &text : {QStringLiteral("color"), QString()}) {
            filterStall = std::max(filterStall, changeStall([&] {
                                       window.controller.modifyState(
                                           [&text](canvas::CanvasState &s) { s.variableSearchText = text; });
                                   }));
        }
        leaveStall = std::max(leaveStall, bench::stallOfLeaving([&] { panel.reset(); }));
        leftMemory = std::max(leftMemory, platform::residentMegabytes() - before);
        state.ResumeTiming();
    }
    state.counters["variables"] = file->customPropertyCount();
    state.counters["rows"] = rows;
    state.counters["longest_stall_ms"] = openStall;
    state.counters["fill_stall_ms"] = fillStall;
    state.counters["filled_ms"] = filled;
    state.counters["regroup_stall_ms"] = regroupStall;
    state.counters["filter_stall_ms"] = filterStall;
    state.counters["tab_MB"] = tabMemory;
    state.counters["leave_stall_ms"] = leaveStall;
    state.counters["left_MB"] = leftMemory;
    state.counters["idle_stall_ms"] = idleStall;
}

void BM_VariablesTab50MB(benchmark::State &state)
{
    static const model::CSSFilePtr file = model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/large.css")),
                                                               bench::generateStylesheet(50 * 1024 * 1024, 50));
    measureTab(state, file);
}

// Real frameworks' stylesheets written one after the other to about 50 MB
// (FrameworkFile.h): more custom properties than the generated file holds,
// in larger rules. Budget: the first paint within 50 ms.
void BM_VariablesTabFrameworks50MB(benchmark::State &state)
{
    static const QString text = bench::frameworksText(50 * 1024 * 1024);
    if (text.isEmpty()) {
        state.SkipWithError("the frameworks' stylesheets are not installed (scripts/fetch-stylesheets)");
        return;
    }
    static const model::CSSFilePtr file =
        model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/frameworks.css")), text);
    measureTab(state, file);
}

void BM_VariablesTabTokens478k(benchmark::State &state)
{
    static const model::CSSFilePtr file =
        model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/tokens.css")), designTokens(478160));
    measureTab(state, file);
}

} // namespace

BENCHMARK(BM_VariablesTab5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VariablesFilter5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VariablesTab50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VariablesTabFrameworks50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VariablesTabTokens478k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    // The heap as the application's own program has it: the tab's large
    // lists fill fresh memory, whose cost depends on the size of its pages.
    platform::restartWithHugePageHeap(argv);
    platform::fixHeapThresholds();
    return bench::runBenchmarks<QApplication>(argc, argv);
}
