// The property panel showing a ruleset of 500 declarations: from the
// selection of the ruleset on the canvas to the panel painted. Two such
// rulesets are selected in turn, so every iteration lists a new ruleset.
//
// The panel showing a ruleset whose one value is 2 MB (an inlined font or
// image), then its small neighbour again: both selections until painted, per
// iteration. Budget: 16 ms.
//
// The editing field of that 2 MB value opened (from the start of the edit
// until the field has the keyboard and is painted) and closed with Escape,
// per iteration. The row hands the keyboard to its field 50 ms after the
// edit starts; the main thread sleeps meanwhile, so the CPU column is the
// work alone.
//
// The same field opened until painted, End and a key typed until painted
// (with the work the key queues), and closed with Return, committing, per
// iteration, timed by the main thread's CPU time (the row's 50 ms wait for
// the focus is sleep); the three are also counted apart (open_ms, key_ms,
// close_ms). Budget: 16 ms.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "properties/AutocompleteField.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "workspace/Workspace.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QUrl>

#include <ctime>
#include <memory>

using namespace velorin;

namespace {

QString rulesetOf500(const QString &selector)
{
    QString css = selector + u'{';
    for (int i = 0; i < 500; ++i) {
        // A realistic mix: lengths, colours, keywords and references.
        switch (i % 4) {
        case 0:
            css += QStringLiteral("margin-%1: %1px;").arg(i);
            break;
        case 1:
            css += QStringLiteral("color-%1: #%2;").arg(i).arg(i * 4097 % 0xFFFFFF, 6, 16, QLatin1Char('0'));
            break;
        case 2:
            css += QStringLiteral("display-%1: inline-flex;").arg(i);
            break;
        default:
            css += QStringLiteral("gap-%1: var(--space-%1, 4px);").arg(i);
            break;
        }
    }
    return css + u'}';
}

// Every selection makes the workspace write its session to the user
// defaults; on a busy disk that write alone takes tens of milliseconds,
// which are not the panel's. The defaults live in memory where the system
// offers it, for as long as this lives.
struct SettingsInMemory
{
    SettingsInMemory()
        : dir(folder() + QStringLiteral("/velorin-bench-XXXXXX"))
    {
        platform::UserDefaults::setStandardFile(dir.filePath(QStringLiteral("settings.conf")));
        model::AppPreferences::shared().setAutoSave(false);
    }
    static QString folder()
    {
        const QFileInfo memory(QStringLiteral("/dev/shm"));
        return memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    }
    QTemporaryDir dir;
};

void BM_PanelShow500(benchmark::State &state)
{
    const SettingsInMemory settings;

    const QString css = QStringLiteral(":root{--space-1:4px;--brand:#2f7cf6}") + rulesetOf500(QStringLiteral(".first"))
        + rulesetOf500(QStringLiteral(".second"));
    const model::CSSFilePtr file = model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/panel.css")), css);
    workspace::Workspace workspace;
    platform::UndoManager undo;
    workspace.setSelectedFile(file);
    const model::CSSRulesetPtr shown[2] = {file->rulesets().at(1), file->rulesets().at(2)};
    workspace.setSelectedRuleset(file->rulesets().at(0));

    properties::PropertyEditorView panel(&workspace, &undo);
    panel.resize(320, 800);
    panel.show();
    QCoreApplication::processEvents();

    int next = 0;
    for (auto _ : state) {
        const model::CSSRulesetPtr &ruleset = shown[next];
        next = 1 - next;
        workspace.setSelectedRulesetIds({ruleset->id()});
        workspace.setSelectedRuleset(ruleset);
        QCoreApplication::processEvents();
        panel.repaint();
    }
    state.counters["rows"] = double(shown[0]->properties().size());
}
BENCHMARK(BM_PanelShow500)->Unit(benchmark::kMillisecond);

// A small ruleset, then one whose only value is a base64 image of 2 MB as
// one data: URI, without a line break.
QString smallAndLongValue()
{
    QString image;
    image.reserve(2 * 1024 * 1024);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    for (qsizetype i = 0; image.size() < 2 * 1024 * 1024; ++i)
        image += alphabet[(i * 7 + i / 64) % alphabet.size()];
    return QStringLiteral(".small{color:red;margin:0}.icon{background-image:url(data:image/png;base64,") + image
        + QStringLiteral(")}");
}

// Runs the event loop until done() holds, sleeping while nothing is due.
template<typename Done>
void runUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_PanelLongValue2MB(benchmark::State &state)
{
    const SettingsInMemory settings;
    const QString css = smallAndLongValue();
    const model::CSSFilePtr file = model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/font.css")), css);
    workspace::Workspace workspace;
    platform::UndoManager undo;
    workspace.setSelectedFile(file);
    const model::CSSRulesetPtr small = file->rulesets().at(0);
    const model::CSSRulesetPtr large = file->rulesets().at(1);
    workspace.setSelectedRuleset(small);

    properties::PropertyEditorView panel(&workspace, &undo);
    panel.resize(320, 800);
    panel.show();
    QCoreApplication::processEvents();

    for (auto _ : state) {
        for (const model::CSSRulesetPtr &ruleset : {large, small}) {
            workspace.setSelectedRulesetIds({ruleset->id()});
            workspace.setSelectedRuleset(ruleset);
            QCoreApplication::processEvents();
            panel.repaint();
        }
    }
    state.counters["value_MB"] = double(large->properties().at(0).value.size()) / (1024 * 1024);
}
BENCHMARK(BM_PanelLongValue2MB)->Unit(benchmark::kMillisecond);

// The panel on the ruleset whose one value is 2 MB, active, with that
// value's row.
struct LongValuePanel
{
    LongValuePanel()
    {
        workspace.setSelectedFile(file);
        workspace.setSelectedRulesetIds({large->id()});
        workspace.setSelectedRuleset(large);
        panel = std::make_unique<properties::PropertyEditorView>(&workspace, &undo);
        panel->resize(320, 800);
        panel->show();
        panel->activateWindow();
        runUntil([this] { return panel->isActiveWindow(); });
        row = panel->listView()->rowFor(large->properties().at(0).id);
    }

    bool ready(benchmark::State &state) const
    {
        if (!row)
            state.SkipWithError("the 2 MB value has no row");
        return row;
    }

    const SettingsInMemory settings;
    const model::CSSFilePtr file =
        model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/font.css")), smallAndLongValue());
    workspace::Workspace workspace;
    platform::UndoManager undo;
    const model::CSSRulesetPtr large = file->rulesets().at(1);
    std::unique_ptr<properties::PropertyEditorView> panel;
    properties::PropertyRowView *row = nullptr;
};

void BM_PanelLongValueEdit2MB(benchmark::State &state)
{
    LongValuePanel fixture;
    if (!fixture.ready(state))
        return;
    properties::PropertyRowView *row = fixture.row;

    for (auto _ : state) {
        row->startEdit(properties::PropertyField::Value);
        runUntil([row] { return row->valueEditor() && row->valueEditor()->hasFocus(); });
        fixture.panel->repaint();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        while (row->isEditing()) {
            // The first Escape may only close the suggestions.
            QCoreApplication::sendEvent(row->valueEditor(), &escape);
            QCoreApplication::processEvents();
        }
        fixture.panel->repaint();
    }
    if (fixture.large->properties().at(0).value.size() < 2 * 1024 * 1024)
        state.SkipWithError("the value was cut");
}
BENCHMARK(BM_PanelLongValueEdit2MB)->Unit(benchmark::kMillisecond);

// The CPU time the calling thread has used, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Sends a key press and its release to widget.
void press(QWidget *widget, Qt::Key key, const QString &text = QString())
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &up);
}

void BM_PanelLongValueField2MB(benchmark::State &state)
{
    LongValuePanel fixture;
    if (!fixture.ready(state))
        return;
    properties::PropertyRowView *row = fixture.row;

    // The row hands its field the keyboard 50 ms after the edit starts, and
    // the main thread sleeps meanwhile: each iteration is timed by the
    // thread's own work, its CPU time.
    double openMs = 0;
    double keyMs = 0;
    double closeMs = 0;
    for (auto _ : state) {
        const double start = threadCpuMs();
        row->startEdit(properties::PropertyField::Value);
        runUntil([row] { return row->valueEditor() && row->valueEditor()->hasFocus(); });
        fixture.panel->repaint();
        const double opened = threadCpuMs();

        press(row->valueEditor(), Qt::Key_End);
        press(row->valueEditor(), Qt::Key_X, QStringLiteral("x"));
        // With what the key set going on the turn after it: the file's
        // comparison with the disk.
        QCoreApplication::processEvents();
        fixture.panel->repaint();
        const double typed = threadCpuMs();

        press(row->valueEditor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        fixture.panel->repaint();
        const double closed = threadCpuMs();
        if (row->isEditing()) {
            state.SkipWithError("Return did not end the edit");
            return;
        }
        openMs += opened - start;
        keyMs += typed - opened;
        closeMs += closed - typed;
        state.SetIterationTime((closed - start) / 1000);
    }
    state.counters["open_ms"] = benchmark::Counter(openMs, benchmark::Counter::kAvgIterations);
    state.counters["key_ms"] = benchmark::Counter(keyMs, benchmark::Counter::kAvgIterations);
    state.counters["close_ms"] = benchmark::Counter(closeMs, benchmark::Counter::kAvgIterations);
    if (fixture.large->properties().at(0).value.size() < 2 * 1024 * 1024)
        state.SkipWithError("the value was cut");
}
BENCHMARK(BM_PanelLongValueField2MB)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
