// A user's session in a real window on a stylesheet of 10,000 rulesets, from
// opening the folder to quitting with an unsaved second file: the steps of
// the journey test, timed together. Nothing on that path may grow with the
// square of the file. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM
// says otherwise.

#include "BenchMain.h"
#include "FrameworkFile.h"
#include "GeneratedFile.h"
#include "Stall.h"

#include "Application.h"
#include "ContentView.h"
#include "MainDetailView.h"
#include "MainWindow.h"

#include "canvas/CanvasController.h"
#include "canvas/CanvasFrame.h"
#include "canvas/CanvasToolBar.h"
#include "canvas/ToolbarTextField.h"
#include "tabs/CodeCursorBridge.h"
#include "canvas/CardColumnView.h"
#include "canvas/NewRulesetSheet.h"
#include "canvas/NodeCanvasView.h"
#include "code/CodeEditorView.h"
#include "code/CodeTextView.h"
#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "pickers/BoxShadowPopover.h"
#include "pickers/CSSColorPicker.h"
#include "pickers/ColorPaletteGrid.h"
#include "pickers/ColorPickerPopover.h"
#include "pickers/PickerButton.h"
#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"
#include "platform/Alerts.h"
#include "platform/Memory.h"
#include "platform/UndoManager.h"
#include "properties/AddPropertyRow.h"
#include "properties/AutocompleteField.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "variables/VariableRow.h"
#include "variables/VariableRowLook.h"
#include "variables/VariablesListView.h"
#include "variables/VariablesPanel.h"
#include "workspace/FileDisposal.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceRegistry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace velorin;

namespace {

// Known rulesets first, where the column shows them without scrolling, then
// the generated ones.
const QString journeyCss = QStringLiteral(":root{--journey-brand:#123456}"
                                          ".j1{color:var(--journey-brand);background-color:#eeeeee;font-size:1rem}"
                                          ".j2{font-size:2rem}.j3{font-size:3rem}");
const QByteArray notesCss = ".note {\n    color: #333333;\n    box-shadow: none;\n}\n";

// Answers the quit prompt from a list of button titles.
class AnsweringAlerts : public platform::Alerts
{
public:
    QStringList answers;
    std::optional<QUrl> chooseFolder(const platform::FolderPanelRequest &) override { return std::nullopt; }
    std::optional<qsizetype> runAlert(const platform::AlertRequest &request) override
    {
        if (answers.isEmpty())
            return std::nullopt;
        const QString answer = answers.takeFirst();
        for (qsizetype i = 0; i < request.buttons.size(); ++i) {
            if (request.buttons.at(i).title == answer)
                return i;
        }
        return std::nullopt;
    }
};

void require(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// Runs the event loop until condition holds, as a user waits for what the
// window shows; throws after two seconds.
template<typename Condition>
void waitUntil(Condition condition, const char *what)
{
    QElapsedTimer waited;
    waited.start();
    QTimer wakeUp; // so that the loop wakes to give up
    wakeUp.start(50);
    while (!condition()) {
        require(waited.elapsed() < 2000, what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Runs the event loop until it has nothing left to do.
void drain()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Closes every workspace left open and waits until their files are freed,
// and their memory handed back, on another thread: not during the next
// run's timing.
void closeWorkspaces()
{
    while (const workspace::WorkspacePtr open = workspace::WorkspaceRegistry::shared().any())
        workspace::WorkspaceRegistry::shared().unregisterWorkspace(open.get());
    drain();
    while (!workspace::FileDisposal::isIdle())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    workspace::FileDisposal::waitForDone();
}

struct Journey
{
    app::MainWindow *window = nullptr;
    // Wall time of each step in milliseconds, to show where the time goes.
    QElapsedTimer clock;
    std::vector<std::pair<const char *, double>> steps;

    void stepDone(const char *name)
    {
        steps.emplace_back(name, clock.nsecsElapsed() / 1e6);
        clock.restart();
    }

    // A window on folder, shown at its usual size.
    void openShown(app::Application &application, const QString &folder)
    {
        window = application.openWindow(QUrl::fromLocalFile(folder), std::nullopt);
        window->resize(1280, 800);
        window->show();
    }

    workspace::Workspace &workspace() const { return *window->workspace(); }
    model::CSSFile &file() const { return *workspace().selectedFile(); }
    canvas::CanvasFrame *frame() const { return window->contentView()->mainDetailView()->canvasFrame(); }
    canvas::CardColumnView *column() const { return frame()->nodeCanvas()->cardColumn(); }

    model::CSSRulesetPtr ruleset(const QString &selector) const
    {
        for (const model::CSSRulesetPtr &candidate : file().rulesets()) {
            if (candidate->selector() == selector && !candidate->mediaQuery())
                return candidate;
        }
        return nullptr;
    }
    QString value(const QString &selector, const QString &name) const
    {
        for (const model::CSSProperty &property : ruleset(selector)->properties()) {
            if (property.name == name)
                return property.value;
        }
        return {};
    }
    properties::PropertyRowView *row(const QString &name) const
    {
        auto *panel = window->findChild<properties::PropertyEditorView *>();
        for (const model::CSSProperty &property : workspace().selectedRuleset()->properties()) {
            if (property.name == name)
                return panel->listView()->rowFor(property.id);
        }
        return nullptr;
    }
    void clickCard(const QString &selector, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect body = column()->cardBodyRect(ruleset(selector)->id());
        require(!body.isEmpty(), "card in sight");
        QTest::mouseClick(column()->viewport(), Qt::LeftButton, modifiers,
                          QPoint(body.right() - 12, body.center().y()));
        // Later clicks are no double click.
        QTest::mouseMove(column()->viewport(), QPoint(body.right() - 12, body.bottom() + 200));
        drain();
    }
    void editValue(const QString &name, const QString &text, Qt::Key key)
    {
        properties::PropertyRowView *target = row(name);
        require(target, "row shown");
        QTest::mouseClick(target, Qt::LeftButton, {}, target->valueArea().center());
        drain();
        require(target->valueField(), "value field");
        target->valueField()->selectAll();
        QTest::keyClicks(target->valueField(), text);
        QTest::keyClick(target->valueField(), key);
        drain();
    }
    void undo()
    {
        window->undoManager()->undo();
        drain();
    }
    void redo()
    {
        window->undoManager()->redo();
        drain();
    }

    void run(app::Application &application, const QString &folder, AnsweringAlerts &alerts)
    {
        clock.start();
        window = application.openWindow(QUrl::fromLocalFile(folder), std::nullopt);
        window->resize(1280, 800);
        while (workspace().hasScanPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        drain();

        // The file chosen in the sidebar, a card clicked, a value edited.
        for (const model::CSSFilePtr &candidate : workspace().files()) {
            if (candidate->name() == u"site.css")
                workspace().setSelectedFile(candidate);
        }
        drain();
        require(file().rulesets().size() == 10000, "10,000 rulesets");
        stepDone("open_ms");
        clickCard(QStringLiteral(".j1"));
        editValue(QStringLiteral("background-color"), QStringLiteral("#ff0000"), Qt::Key_Tab);
        require(value(QStringLiteral(".j1"), QStringLiteral("background-color")) == u"#ff0000", "value edited");
        undo();
        redo();

        stepDone("edit_ms");
        // Three cards, one shared value.
        clickCard(QStringLiteral(".j1"));
        clickCard(QStringLiteral(".j2"), Qt::ControlModifier);
        clickCard(QStringLiteral(".j3"), Qt::ControlModifier);
        require(workspace().selectedRulesetIds().size() == 3, "three selected");
        editValue(QStringLiteral("font-size"), QStringLiteral("2rem"), Qt::Key_Return);
        require(value(QStringLiteral(".j3"), QStringLiteral("font-size")) == u"2rem", "shared value");
        undo();
        redo();

        stepDone("shared_ms");
        // A new ruleset through its sheet.
        window->canvasController()->openNewRulesetSheet();
        drain();
        canvas::NewRulesetSheet *sheet = frame()->newRulesetSheet();
        require(sheet, "new ruleset sheet");
        QTest::keyClicks(sheet->selectorField(), QStringLiteral(".journey"));
        QTest::keyClick(sheet->selectorField(), Qt::Key_Return);
        drain();
        require(ruleset(QStringLiteral(".journey")) != nullptr, "ruleset added");
        // The panel begins the new ruleset's first declaration a moment
        // later (and shows the nodes tab for it); the user leaves that row.
        waitUntil(
            [&] {
                auto *panel = window->findChild<properties::PropertyEditorView *>();
                return panel && panel->listView()->addRow() && panel->listView()->addRow()->isVisible();
            },
            "add row");
        drain();
        if (QWidget *focused = QApplication::focusWidget())
            QTest::keyClick(focused, Qt::Key_Escape);
        drain();

        stepDone("new_ms");
        // A variable renamed on the variables tab.
        workspace().setCanvasTab(workspace::CanvasTab::Variables);
        drain();
        auto *variables = qobject_cast<variables::VariablesPanel *>(frame()->tabView());
        require(variables, "variables tab");
        const auto variableId = file().rulesets().first()->properties().first().id;
        const QRect rect = variables->listView()->variableRect(variableId);
        QTest::mouseClick(variables->listView()->viewport(), Qt::LeftButton, {},
                          variables::rowLook::rowGeometry(rect, false).nameText.center());
        drain();
        variables::VariableRow *variableRow = variables->listView()->rowWidget(variableId);
        require(variableRow && variableRow->isRenamingName(), "rename field");
        variableRow->nameField()->selectAll();
        QTest::keyClicks(variableRow->nameField(), QStringLiteral("--journey-ink"));
        QTest::keyClick(variableRow->nameField(), Qt::Key_Return);
        drain();
        require(value(QStringLiteral(".j1"), QStringLiteral("color")) == u"var(--journey-ink)", "reference renamed");
        workspace().setCanvasTab(workspace::CanvasTab::Rulesets);
        drain();

        stepDone("rename_ms");
        // A declaration typed on the code tab into the focused rule, found on
        // its card back on the nodes tab.
        clickCard(QStringLiteral(".j2"));
        workspace().setCanvasTab(workspace::CanvasTab::Code);
        drain();
        auto *code = qobject_cast<code::CodeEditorView *>(frame()->codeTab());
        require(code, "code tab");
        // The caret's jump to the focused rule.
        const model::RulesetId focused = ruleset(QStringLiteral(".j2"))->id();
        waitUntil(
            [&] {
                return window->canvasController()->codeCursorBridge().rulesetAndPropAtCursor().rulesetId == focused;
            },
            "caret jump");
        drain();
        QTest::keyClick(code->textView(), Qt::Key_End);
        QTest::keyClick(code->textView(), Qt::Key_Return);
        QTest::keyClicks(code->textView(), QStringLiteral("border: 2px dashed;"));
        workspace().setCanvasTab(workspace::CanvasTab::Rulesets);
        drain();
        require(value(QStringLiteral(".j2"), QStringLiteral("border")) == u"2px dashed", "typed declaration");
        require(workspace().selectedRuleset() == ruleset(QStringLiteral(".j2")), "caret's rule selected");

        stepDone("code_ms");
        // A colour from the palette.
        clickCard(QStringLiteral(".j1"));
        auto *swatch = qobject_cast<pickers::CSSColorPicker *>(row(QStringLiteral("background-color"))->colorSwatch());
        require(swatch, "colour swatch");
        QTest::mouseClick(swatch, Qt::LeftButton);
        drain();
        require(swatch->holder()->popover, "colour popover");
        auto *colours = qobject_cast<pickers::ColorPickerPopover *>(swatch->holder()->popover->content());
        QTest::mouseClick(colours->paletteGrid()->swatches().first(), Qt::LeftButton);
        drain();
        undo();
        redo();

        stepDone("colour_ms");
        // A shadow preset on the other file.
        for (const model::CSSFilePtr &candidate : workspace().files()) {
            if (candidate->name() == u"notes.css")
                workspace().setSelectedFile(candidate);
        }
        drain();
        clickCard(QStringLiteral(".note"));
        auto *button = qobject_cast<pickers::PickerButton *>(row(QStringLiteral("box-shadow"))->editorButton());
        require(button, "shadow button");
        QTest::mouseClick(button, Qt::LeftButton);
        drain();
        require(button->holder()->popover, "shadow popover");
        auto *shadows = qobject_cast<pickers::BoxShadowPopover *>(button->holder()->popover->content());
        for (QAction *action : shadows->presetMenuButton()->menu()->actions()) {
            if (action->text() == u"Soft")
                action->trigger();
        }
        button->holder()->popover->close();
        drain();
        require(value(QStringLiteral(".note"), QStringLiteral("box-shadow")) != u"none", "shadow preset");
        undo();
        redo();

        stepDone("shadow_ms");
        // Back to the big file: the new card and another deleted, then saved.
        for (const model::CSSFilePtr &candidate : workspace().files()) {
            if (candidate->name() == u"site.css")
                workspace().setSelectedFile(candidate);
        }
        drain();
        clickCard(QStringLiteral(".j2"));
        window->canvasController()->deleteSelectedRulesets();
        drain();
        require(!ruleset(QStringLiteral(".j2")), "deleted");
        window->findChild<QAction *>(QStringLiteral("saveAction"))->trigger();
        // A file this large is written on a worker; the save ends on a later
        // turn of the event loop.
        QElapsedTimer saving;
        saving.start();
        while (file().hasUnsavedChanges() && saving.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        require(!file().hasUnsavedChanges(), "saved");

        stepDone("save_ms");
        // Quit: cancelled once, then saving the other file.
        alerts.answers = {QStringLiteral("Cancel")};
        require(!application.quit(), "quit cancelled");
        alerts.answers = {QStringLiteral("Save")};
        require(application.quit(), "quit");
        drain();
        stepDone("quit_ms");
    }
};

void BM_Journey10000(benchmark::State &state)
{
    model::AppPreferences::shared().setAutoSave(false);
    model::AppPreferences::shared().setRestoreSession(false);
    // The generated text, written out and read back, may not split into
    // rulesets exactly as it was cut: adjust until the file holds 10,000.
    QString css;
    for (qsizetype generatedCount = 10000 - 4;;) {
        css = journeyCss + bench::generatedFileOfRulesets(generatedCount)->generateCSS();
        const qsizetype total =
            model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/site.css")), css)->rulesets().size();
        if (total == 10000)
            break;
        generatedCount += 10000 - total;
    }
    AnsweringAlerts alerts;
    platform::Alerts::setCurrent(&alerts);
    std::map<std::string, double> stepTotals;

    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("site"));
        QDir().mkpath(folder);
        QFile site(QDir(folder).filePath(QStringLiteral("site.css")));
        QFile notes(QDir(folder).filePath(QStringLiteral("notes.css")));
        if (!site.open(QIODevice::WriteOnly) || site.write(css.toUtf8()) < 0 || !notes.open(QIODevice::WriteOnly)
            || notes.write(notesCss) < 0) {
            state.SkipWithError("could not write the folder");
            break;
        }
        site.close();
        notes.close();
        workspace::Workspace::setTerminating(false);
        app::Application application;
        application.setQuitHandler([] {});
        state.ResumeTiming();

        Journey journey;
        try {
            journey.run(application, folder, alerts);
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }

        state.PauseTiming();
        for (const auto &[name, milliseconds] : journey.steps)
            stepTotals[name] += milliseconds;
        QList<QPointer<QWidget>> windows;
        for (QWidget *widget : QApplication::topLevelWidgets())
            windows.append(widget);
        for (const QPointer<QWidget> &widget : std::as_const(windows)) {
            if (widget && !widget->parentWidget())
                delete widget.data();
        }
        closeWorkspaces();
        state.ResumeTiming();
    }
    platform::Alerts::setCurrent(nullptr);
    for (const auto &[name, milliseconds] : stepTotals)
        state.counters[name] = benchmark::Counter(milliseconds, benchmark::Counter::kAvgIterations);
}

// Key presses sent through the X server, as a keyboard's are, where the
// window is on one: the X library and its test extension are loaded when
// there, so that the benchmarks need neither to build.
class ServerKeys
{
public:
    ServerKeys()
    {
        if (QGuiApplication::platformName() != u"xcb")
            return;
        m_x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        m_xtst = m_x11 ? dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (!m_xtst)
            return;
        m_open = reinterpret_cast<OpenDisplay>(dlsym(m_x11, "XOpenDisplay"));
        m_close = reinterpret_cast<CloseDisplay>(dlsym(m_x11, "XCloseDisplay"));
        m_keysym = reinterpret_cast<StringToKeysym>(dlsym(m_x11, "XStringToKeysym"));
        m_keycode = reinterpret_cast<KeysymToKeycode>(dlsym(m_x11, "XKeysymToKeycode"));
        m_flush = reinterpret_cast<Flush>(dlsym(m_x11, "XFlush"));
        m_fake = reinterpret_cast<FakeKeyEvent>(dlsym(m_xtst, "XTestFakeKeyEvent"));
        if (m_open && m_close && m_keysym && m_keycode && m_flush && m_fake)
            m_display = m_open(nullptr);
    }
    ~ServerKeys()
    {
        if (m_display)
            m_close(m_display);
        if (m_xtst)
            dlclose(m_xtst);
        if (m_x11)
            dlclose(m_x11);
    }
    bool isAvailable() const { return m_display != nullptr; }
    // Presses and releases the key of an X key name ("c", "underscore",
    // "BackSpace"), with Shift where shifted.
    void click(const char *name, bool shifted)
    {
        const unsigned char shift = m_keycode(m_display, m_keysym("Shift_L"));
        const unsigned char key = m_keycode(m_display, m_keysym(name));
        if (shifted)
            m_fake(m_display, shift, 1, 0);
        m_fake(m_display, key, 1, 0);
        m_fake(m_display, key, 0, 0);
        if (shifted)
            m_fake(m_display, shift, 0, 0);
        m_flush(m_display);
    }

private:
    using OpenDisplay = void *(*)(const char *);
    using CloseDisplay = int (*)(void *);
    using StringToKeysym = unsigned long (*)(const char *);
    using KeysymToKeycode = unsigned char (*)(void *, unsigned long);
    using Flush = int (*)(void *);
    using FakeKeyEvent = int (*)(void *, unsigned int, int, unsigned long);
    void *m_x11 = nullptr;
    void *m_xtst = nullptr;
    void *m_display = nullptr;
    OpenDisplay m_open = nullptr;
    CloseDisplay m_close = nullptr;
    StringToKeysym m_keysym = nullptr;
    KeysymToKeycode m_keycode = nullptr;
    Flush m_flush = nullptr;
    FakeKeyEvent m_fake = nullptr;
};

// Notes each paint event its object receives.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Typing "card__title" into the rulesets filter of a real window on 100,000
// rulesets and deleting it again, one key at a time, each keystroke timed
// from the key until the event loop has painted the cards and handed them to
// the window system. Run on the real platform (QT_QPA_PLATFORM=xcb with an X
// server) this is the delay a user sees, which the card benchmarks, painting
// into an image, leave out: the keys go through the X server and the
// window's own repaint is flushed to it. The counters give the slowest
// keystroke, the median, and whether the keys went through the X server.
void BM_FilterKeystrokeInWindow100k(benchmark::State &state)
{
    model::AppPreferences::shared().setAutoSave(false);
    model::AppPreferences::shared().setRestoreSession(false);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("site"));
    QDir().mkpath(folder);
    QFile site(QDir(folder).filePath(QStringLiteral("site.css")));
    if (!site.open(QIODevice::WriteOnly)
        || site.write(bench::generatedFileOfRulesets(100000)->generateCSS().toUtf8()) < 0) {
        state.SkipWithError("could not write the folder");
        return;
    }
    site.close();
    workspace::Workspace::setTerminating(false);
    app::Application application;
    application.setQuitHandler([] {});
    Journey journey;
    journey.openShown(application, folder);
    if (!QTest::qWaitForWindowExposed(journey.window)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    while (journey.workspace().hasScanPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!journey.workspace().files().isEmpty())
        journey.workspace().setSelectedFile(journey.workspace().files().first());
    drain();
    canvas::ToolbarTextField *field = journey.frame()->toolBar()->rulesetFilter();
    if (!journey.workspace().selectedFile() || !field || !field->isVisible()) {
        state.SkipWithError("no filter field");
        return;
    }
    journey.window->activateWindow();
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus(Qt::MouseFocusReason);
    drain();
    ServerKeys serverKeys;
    if (serverKeys.isAvailable() && !QTest::qWaitForWindowActive(journey.window)) {
        state.SkipWithError("the window did not become active");
        return;
    }

    PaintWatch watch;
    QWidget *cards = journey.column()->viewport();
    cards->installEventFilter(&watch);
    const QString word = QStringLiteral("card__title");
    qsizetype typed = 0;
    bool deleting = false;
    std::vector<double> times;
    for (auto _ : state) {
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        const char letter = deleting ? 0 : word.at(typed).toLatin1();
        if (serverKeys.isAvailable()) {
            const char name[2] = {letter, 0};
            serverKeys.click(deleting ? "BackSpace" : letter == '_' ? "underscore" : name, letter == '_');
        } else if (deleting) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClick(field, letter);
        }
        typed += deleting ? -1 : 1;
        if (typed == word.size())
            deleting = true;
        else if (typed == 0)
            deleting = false;
        // The paint is done once the turn that delivered it returns.
        while (!watch.painted && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!watch.painted) {
            state.SkipWithError("the cards were not painted");
            break;
        }
    }
    cards->removeEventFilter(&watch);
    if (field->text() != word.first(typed))
        state.SkipWithError("the field does not hold what was typed");
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["slowest_ms"] = times.back();
        state.counters["median_ms"] = times[times.size() / 2];
    }
    state.counters["rulesets"] = double(journey.file().rulesets().size());
    state.counters["x_server_keys"] = serverKeys.isAvailable() ? 1 : 0;
    delete journey.window;
    closeWorkspaces();
}

// Keys typed on the code tab of a real window on real frameworks' stylesheets
// written one after the other to about 50 and 100 MB (FrameworkFile.h),
// where the user fixes a mistake: into the selector of the small first rule,
// of a top-level rule in the middle of the text, and of the last one, and
// into the first rule's value (place 3). A letter is typed and deleted in
// turn; each key counts until its edit is merged, the dirty flag is known
// and the event loop has nothing left to do. The time reported is the
// process's CPU per key (all threads), as a profiler of the window sees it
// (budget 16 ms), after two keys not counted; first_key_ms is the wall time
// of the first of those, the first merge of the tab's visit, which keeps the
// rulesets as they were for undo (budget 50 ms); wall_ms is the mean wall
// time, slowest_ms the slowest key's. And the process's memory: on the
// cards with the file shown (cards_MB), after the keys on the code tab
// (typed_MB) and a second after leaving the tab (left_MB), each also as a
// multiple of the file's size (…_x_file).
//
// BM_CodeFirstKeyInFrameworks types its first key into the first rule as
// soon as the text is in, before the text was read for the rulesets' places,
// as a user who opens the tab and types at once does, and lets it be merged
// when due: first_key_stall_ms is the window's longest stall from the key
// until its edit is merged and the dirty flag known (budget 50 ms), and
// first_key_merged_ms the time that took. Its later keys, a second after,
// are counted as above.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

enum class FirstKey { OncePlaced, AtOnce };

void codeKeyInFrameworks(benchmark::State &state, qsizetype megabytes, int place, FirstKey firstKey)
{
    model::AppPreferences::shared().setAutoSave(false);
    model::AppPreferences::shared().setRestoreSession(false);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("site"));
    QDir().mkpath(folder);
    double fileMegabytes = 0;
    {
        // Let go of before the window opens: the process's memory is the
        // window's.
        const QByteArray utf8 = bench::frameworksText(megabytes * 1024 * 1024).toUtf8();
        if (utf8.isEmpty()) {
            state.SkipWithError("the frameworks' stylesheets are not installed (scripts/fetch-stylesheets)");
            return;
        }
        QFile site(QDir(folder).filePath(QStringLiteral("site.css")));
        if (!site.open(QIODevice::WriteOnly) || site.write(utf8) < 0) {
            state.SkipWithError("could not write the folder");
            return;
        }
        fileMegabytes = double(utf8.size()) / (1024 * 1024);
    }
    platform::returnFreedMemory();
    workspace::Workspace::setTerminating(false);
    app::Application application;
    application.setQuitHandler([] {});
    Journey journey;
    journey.openShown(application, folder);
    while (journey.workspace().hasScanPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (journey.workspace().files().isEmpty()) {
        state.SkipWithError("the file was not read");
        return;
    }
    const model::CSSFilePtr file = journey.workspace().files().first();
    journey.workspace().setSelectedFile(file);
    drain();
    const auto settle = [](int ms) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    };
    settle(1000);
    const double cardsMemory = platform::residentMegabytes();

    journey.workspace().setCanvasTab(workspace::CanvasTab::Code);
    drain();
    auto *code = qobject_cast<code::CodeEditorView *>(journey.frame()->codeTab());
    if (!code) {
        state.SkipWithError("no code tab");
        return;
    }
    QElapsedTimer loading;
    loading.start();
    while ((code->isLoading() || (firstKey == FirstKey::OncePlaced && !code->knowsPlaces()))
           && loading.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    // What the opening leaves for a moment later (the memory its reading
    // used, given back on another thread) is not the keys' cost.
    if (firstKey == FirstKey::OncePlaced)
        settle(1000);
    else if (code->knowsPlaces())
        state.SkipWithError("the text was read for its places before the first key");
    // The text's size and the caret's place are kept, not the text: a copy
    // held here would count as the window's memory after the keys.
    qsizetype textSize = 0;
    qsizetype caret = -1;
    {
        const QString text = code->text();
        textSize = text.size();
        switch (place) {
        case 0: // in the first rule's selector
            caret = text.indexOf(u"page-title") + 4;
            break;
        case 1: // in the selector of a top-level rule in the middle
            caret = text.indexOf(u"\n.", text.size() / 2) + 3;
            break;
        case 2: // in the last top-level rule's selector
            caret = text.lastIndexOf(u"\n.") + 3;
            break;
        default: // in the first rule's value
            caret = text.indexOf(u"#123456") + 3;
            break;
        }
    }
    code::CodeTextView *textView = code->textView();
    textView->setFocus();
    textView->setSelection(caret, caret);
    drain();

    bool recomputed = false;
    QObject::connect(file.get(), &model::CSSFile::dirtyChanged, code, [&recomputed] { recomputed = true; });
    QObject::connect(file.get(), &model::CSSFile::changed, code, [&recomputed] { recomputed = true; });
    bool typeLetter = true;
    const auto press = [&] {
        const Qt::Key pressed = typeLetter ? Qt::Key_X : Qt::Key_Backspace;
        const QString typed = typeLetter ? QStringLiteral("x") : QString();
        QKeyEvent press(QEvent::KeyPress, pressed, Qt::NoModifier, typed);
        QApplication::sendEvent(textView, &press);
        QKeyEvent release(QEvent::KeyRelease, pressed, Qt::NoModifier, typed);
        QApplication::sendEvent(textView, &release);
        typeLetter = !typeLetter;
    };
    if (firstKey == FirstKey::AtOnce) {
        QElapsedTimer merging;
        merging.start();
        press();
        recomputed = false;
        state.counters["first_key_stall_ms"] = bench::longestStallUntil(
            [&] { return (recomputed && !file->hasUnfinishedInput()) || merging.elapsed() >= 60000; }, &merging);
        state.counters["first_key_merged_ms"] = double(merging.nsecsElapsed()) / 1e6;
        if (!recomputed || file->hasUnfinishedInput())
            state.SkipWithError("the first key was never merged");
        settle(1000);
    }
    const auto key = [&] {
        press();
        code->applyPendingEdit();
        recomputed = false;
        QElapsedTimer waited;
        waited.start();
        while (!recomputed && waited.elapsed() < 60000)
            QCoreApplication::processEvents();
        drain();
        return recomputed;
    };
    // The first keys may read the whole text (see bench_code); the ones
    // after them are measured.
    for (int warmUp = firstKey == FirstKey::AtOnce ? 1 : 0; warmUp < 2; ++warmUp) {
        QElapsedTimer keying;
        keying.start();
        key();
        if (warmUp == 0)
            state.counters["first_key_ms"] = double(keying.nsecsElapsed()) / 1e6;
    }
    double wall = 0;
    double slowest = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuMs();
        QElapsedTimer clock;
        clock.start();
        if (!key()) {
            state.SkipWithError("the dirty flag was never recomputed");
            break;
        }
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        wall += elapsed;
        slowest = std::max(slowest, elapsed);
        state.SetIterationTime((processCpuMs() - cpuBefore) / 1e3);
    }
    if (code->text().size() != textSize + (typeLetter ? 0 : 1))
        state.SkipWithError("the keys did not reach the text");
    const double typedMemory = platform::residentMegabytes();
    journey.workspace().setCanvasTab(workspace::CanvasTab::Rulesets);
    settle(1000);
    const double leftMemory = platform::residentMegabytes();
    const double iterations = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["file_MB"] = fileMegabytes;
    state.counters["wall_ms"] = wall / iterations;
    state.counters["slowest_ms"] = slowest;
    state.counters["cards_MB"] = cardsMemory;
    state.counters["cards_x_file"] = cardsMemory / fileMegabytes;
    state.counters["typed_MB"] = typedMemory;
    state.counters["typed_x_file"] = typedMemory / fileMegabytes;
    state.counters["left_MB"] = leftMemory;
    state.counters["left_x_file"] = leftMemory / fileMegabytes;
    delete journey.window;
    closeWorkspaces();
}

void BM_CodeKeyInFrameworks(benchmark::State &state)
{
    codeKeyInFrameworks(state, state.range(0), int(state.range(1)), FirstKey::OncePlaced);
}

void BM_CodeFirstKeyInFrameworks(benchmark::State &state)
{
    codeKeyInFrameworks(state, state.range(0), 0, FirstKey::AtOnce);
}

} // namespace

BENCHMARK(BM_Journey10000)->Unit(benchmark::kMillisecond)->Iterations(3);
// One pass over the word: typed, then deleted.
BENCHMARK(BM_FilterKeystrokeInWindow100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(22);
BENCHMARK(BM_CodeKeyInFrameworks)
    ->ArgNames({"MB", "place"})
    ->ArgsProduct({{50, 100}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(16);
BENCHMARK(BM_CodeFirstKeyInFrameworks)
    ->ArgName("MB")
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(16);

int main(int argc, char **argv)
{
    // The journey runs the application as its own program does.
    platform::restartWithHugePageHeap(argv);
    platform::fixHeapThresholds();
    return bench::runBenchmarks<QApplication>(argc, argv);
}
