/*
 * Opens windows of a real Application on scratch folders, triggers their menu actions and checks
 * the effects on disk, alerts, undo steps, recent folders and enabled states. init() builds the
 * folders and a new Application before each test row, and windowOn() opens a window and waits for
 * its scans, so that a test can read the workspace at once. Questions are answered by a
 * ScriptedAlerts object that gets its answers before the command runs and keeps the requests for
 * checking afterwards. Dirty flags and menu states can follow an edit a little later, which is why
 * many checks retry.
 */
#include "ScanWaiting.h"
#include "AppFixture.h"
#include "ScratchMount.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "Application.h"
#include "MainWindow.h"
#include "PreferencesWindow.h"
#include "WindowCommands.h"
#include "canvas/CanvasController.h"
#include "platform/UndoManager.h"
#include "workspace/RecentFoldersStore.h"

#include <QAction>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>

#include <cerrno>
#include <cstring>
#include <functional>

// Lets CanvasTab be a column of a test table and be read back with QFETCH. The macro specialises a
// Qt template, so it stands outside the namespaces.
Q_DECLARE_METATYPE(velorin::workspace::CanvasTab)

using namespace velorin;
using app::Application;
using app::MainWindow;
using app::WindowCommands;
using test::editFirstValue;
using test::fileAt;

namespace {

// Alerts that run a piece of work while an alert is up, as the user's other
// windows and the folder watcher may while a sheet waits for an answer.
class InterruptedAlerts : public test::ScriptedAlerts
{
public:
    // Left empty, it makes this class behave like plain ScriptedAlerts.
    std::function<void()> whileAsking;

    // The work runs before the scripted answer is taken, so its changes land after the command has
    // asked and before it learns the reply.
    std::optional<qsizetype> runAlert(const platform::AlertRequest &request) override
    {
        if (whileAsking)
            whileAsking();
        return ScriptedAlerts::runAlert(request);
    }
};

// Gives a null string when there is no file, no ruleset or no property, so a file that lost its
// content fails a comparison instead of crashing the test.
QString firstValue(const model::CSSFilePtr &file)
{
    if (!file || file->rulesets().isEmpty() || file->rulesets().first()->properties().isEmpty())
        return {};
    return file->rulesets().first()->properties().first().value;
}

// A line edit as the X11 key scheme makes it: Ctrl+Y is no key of its own,
// neither claimed before the shortcuts nor handled when pressed.
class FieldWithoutCtrlY : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent *event) override
    {
        // Qt sends ShortcutOverride to the focused widget before it looks at shortcuts, and
        // accepting it claims the key. Returning true with the event ignored keeps QLineEdit from
        // seeing it, so the window's shortcut gets its turn. The type is tested first because only
        // then is the cast to QKeyEvent valid.
        if (event->type() == QEvent::ShortcutOverride && isCtrlY(static_cast<QKeyEvent *>(event))) {
            event->ignore();
            return true;
        }
        return QLineEdit::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // An ignored key press travels on to the parent widget, as it does for a key the field
        // does not know.
        if (isCtrlY(event))
            event->ignore();
        else
            QLineEdit::keyPressEvent(event);
    }

private:
    static bool isCtrlY(const QKeyEvent *event)
    {
        // Compares key and modifiers together, so Ctrl+Shift+Y is not caught.
        return event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    }
};

} // namespace

// The menu bar of a window: the File commands and their enabled states, the
// folder chooser, the revert sheet, quitting, and the Edit menu's undo.
class tst_WindowCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void enabledStates_data();
    void enabledStates();
    void saveWritesTheSelectedFileOnly();
    void failedSavesAreReported_data();
    void failedSavesAreReported();
    void keptOtherVersionIsNoFailure();
    void openFolder_data();
    void openFolder();
    void revert_data();
    void revert();
    void closeWindowAndQuit();
    void closeProjectRightAfter_data();
    void closeProjectRightAfter();
    void undoTitles_data();
    void undoTitles();
    void focusedTextFieldUndoesFirst();
    void undoKeysPassAFieldWithNothingToUndo_data();
    void undoKeysPassAFieldWithNothingToUndo();
    void stylesheetCommands_data();
    void stylesheetCommands();
    void requestsAndTabs_data();
    void requestsAndTabs();
    void requestsWorkAgainOnceConsumed_data();
    void requestsWorkAgainOnceConsumed();
    void revertedOrClosedFilesLeaveNoUndo();
    void openRecentLabels();
    void openRecent_data();
    void openRecent();
    void clearMenu();
    void helpOpensTheConfiguredHost();
    void helpWithoutAHostOpensTheManualOrIsDisabled();
    void helpSaysWhenNoProgramOpensThePage_data();
    void helpSaysWhenNoProgramOpensThePage();
    void preferencesOpenOnce();
    void about();
    void checkForUpdatesFollowsTheUpdater();

public Q_SLOTS:
    // Stands in for the desktop's web browser.
    void openedUrl(const QUrl &url) { m_openedUrls.append(url); }

private:
    // Usable between init() and cleanup(), since m_dir is null outside of them.
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }
    MainWindow *windowOn(const QString &folder);

    // Kept for the whole run, while the folder and the application below are replaced for each
    // row.
    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Held by pointer, like the folder, so that cleanup() can decide which of them goes first.
    std::unique_ptr<Application> m_application;
    // Counts calls of the handler that init() installs in place of ending the program; a test can
    // therefore quit and still check what happened.
    int m_quitRequests = 0;
    // Filled by openedUrl() and emptied in init(), so addresses from an earlier test do not count.
    QList<QUrl> m_openedUrls;
};

void tst_WindowCommands::initTestCase()
{
    test::ScratchMount::isolateMounts();
    // Qt Test runs no test function when a check in initTestCase fails, so nothing goes ahead
    // without valid settings.
    QVERIFY(m_settings.isValid());
}

// Runs before each row of each test, so a row can edit, delete or close what it likes without
// affecting the next.
void tst_WindowCommands::init()
{
    test::resetSession();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The three folders cover the cases the tables need: two stylesheets with a.css selected on
    // opening, a single stylesheet, and a folder with no stylesheet in it.
    QVERIFY(test::makeEntries(path(QStringLiteral("site")), {QStringLiteral("a.css"), QStringLiteral("b.css")}));
    QVERIFY(test::makeEntries(path(QStringLiteral("other")), {QStringLiteral("c.css")}));
    QVERIFY(test::makeEntries(path(QStringLiteral("bare")), {QStringLiteral("notes.txt")}));
    m_application = std::make_unique<Application>();
    m_quitRequests = 0;
    // Has to be in place before a test triggers Quit or closes its last window.
    m_application->setQuitHandler([this] { ++m_quitRequests; });
    // The store is shared by the whole process, so folders opened in an earlier test would
    // otherwise turn up in this one's menu.
    workspace::RecentFoldersStore::shared().clear();
    m_openedUrls.clear();
}

// The order matters: the application goes first and the scratch folder last, so the files are not
// deleted while the application still has them open.
void tst_WindowCommands::cleanup()
{
    m_application.reset();
    test::closeEverything();
    m_dir.reset();
}

// A window on folder, or without a folder when folder is empty.
MainWindow *tst_WindowCommands::windowOn(const QString &folder)
{
    if (folder.isEmpty())
        return m_application->openEmptyWindow();
    // May yield no window; the null is passed on, and enabledStates() checks for it.
    MainWindow *window = m_application->openWindow(QUrl::fromLocalFile(path(folder)), std::nullopt);
    // The workspace is filled by folder scans. Without this wait a test could look for a
    // stylesheet, or for the selected file, before it has been found.
    if (window)
        test::waitForScans(*window->workspace());
    return window;
}

void tst_WindowCommands::enabledStates_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("edited"); // a file to edit, or none
    QTest::addColumn<bool>("newFile");
    QTest::addColumn<bool>("closeProject");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("saveAll");
    QTest::addColumn<bool>("revert");

    QTest::newRow("no folder") << QString() << QString() << false << false << false << false << false;
    // New File and Close Project need a folder and nothing more, so they are on even where there
    // is no stylesheet to select.
    QTest::newRow("folder without stylesheets") << u"bare"_qs << QString() << true << true << false << false << false;
    QTest::newRow("selected file clean") << u"site"_qs << QString() << true << true << false << false << false;
    QTest::newRow("selected file edited") << u"site"_qs << u"a.css"_qs << true << true << true << true << true;
    // Save and Revert look at the selected file, Save All at all the files. With a.css selected
    // and b.css edited that gives false for Save, true for Save All and false for Revert.
    QTest::newRow("selected file clean while another is edited")
        << u"site"_qs << u"b.css"_qs << true << true << false << true << false;
}

void tst_WindowCommands::enabledStates()
{
    QFETCH(QString, folder);
    QFETCH(QString, edited);

    MainWindow *window = windowOn(folder);
    QVERIFY(window);
    // The rows count on a.css being selected without any action of the test; "bare" has nothing to
    // select and gives an empty path.
    if (!folder.isEmpty())
        QCOMPARE(test::selectedPath(*window->workspace(), path(folder)), folder == u"site" ? u"a.css"_qs : QString());
    if (!edited.isEmpty()) {
        const model::CSSFilePtr file = fileAt(*window->workspace(), path(folder), edited);
        QVERIFY(file);
        editFirstValue(*file, QStringLiteral("blue"));
        // The flag may be raised on a later turn of the event loop, so the states below are read
        // after it is there.
        QTRY_VERIFY(file->hasUnsavedChanges());
    }

    const WindowCommands *commands = window->commands();
    // These four do not depend on a folder or a file, so they have no column and must be enabled
    // in each row.
    QVERIFY(commands->newWindowAction()->isEnabled());
    QVERIFY(commands->openFolderAction()->isEnabled());
    QVERIFY(commands->closeWindowAction()->isEnabled());
    QVERIFY(commands->quitAction()->isEnabled());
    // QTEST compares the value with the named column of the current row, which saves fetching the
    // five expected states first.
    QTEST(commands->newFileAction()->isEnabled(), "newFile");
    QTEST(commands->closeProjectAction()->isEnabled(), "closeProject");
    QTEST(commands->saveAction()->isEnabled(), "save");
    QTEST(commands->saveAllAction()->isEnabled(), "saveAll");
    QTEST(commands->revertAction()->isEnabled(), "revert");
}

void tst_WindowCommands::saveWritesTheSelectedFileOnly()
{
    MainWindow *window = windowOn(QStringLiteral("site"));
    const model::CSSFilePtr a = fileAt(*window->workspace(), path(u"site"_qs), u"a.css"_qs);
    const model::CSSFilePtr b = fileAt(*window->workspace(), path(u"site"_qs), u"b.css"_qs);
    QVERIFY(a && b);
    // Both files are edited while a.css is the selected one, so a Save that wrote too much would
    // show up in b.css.
    editFirstValue(*a, QStringLiteral("blue"));
    editFirstValue(*b, QStringLiteral("green"));
    QTRY_VERIFY(window->commands()->saveAction()->isEnabled());

    window->commands()->saveAction()->trigger();
    // Read straight after the trigger and without a retry: the file must be written by the time
    // the action returns.
    QVERIFY(test::readFile(path(u"site/a.css"_qs)).contains("blue"));
    QVERIFY(!test::readFile(path(u"site/b.css"_qs)).contains("green"));
    // The cleared dirty flag reaches the menu.
    QTRY_VERIFY(!window->commands()->saveAction()->isEnabled());
    // b.css is still dirty at this point, which keeps Save All on although Save has gone off.
    QVERIFY(window->commands()->saveAllAction()->isEnabled());

    window->commands()->saveAllAction()->trigger();
    QVERIFY(test::readFile(path(u"site/b.css"_qs)).contains("green"));
    QTRY_VERIFY(!window->commands()->saveAllAction()->isEnabled());
}

void tst_WindowCommands::failedSavesAreReported_data()
{
    QTest::addColumn<QString>("command");     // the action's object name
    QTest::addColumn<bool>("prompts");        // the unsaved-changes question comes first
    QTest::addColumn<QString>("consequence"); // the report's last line

    // Save and Save All close nothing, so their report has no last line about what stays open.
    QTest::newRow("Save") << u"saveAction"_qs << false << QString();
    QTest::newRow("Save All") << u"saveAllAction"_qs << false << QString();
    QTest::newRow("Close Window, Save") << u"closeWindowAction"_qs << true
                                        << u"The window stays open so that your changes are not lost."_qs;
    QTest::newRow("Close Project, Save") << u"closeProjectAction"_qs << true
                                         << u"The project stays open so that your changes are not lost."_qs;
    QTest::newRow("Quit, Save") << u"quitAction"_qs << true
                                << u"Velorin stays open so that your changes are not lost."_qs;
}

void tst_WindowCommands::failedSavesAreReported()
{
    QFETCH(QString, command);
    QFETCH(bool, prompts);
    QFETCH(QString, consequence);
    test::ScratchMount disk(256 * 1024);
    // A machine may not allow the test to mount a file system; the row is then skipped with the
    // reason and does not count as failed.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString root = disk.filePath(u"site"_qs);
    QVERIFY(test::makeEntries(root, {u"a.css"_qs, u"b.css"_qs}));
    // Another window, so that closing this one is not quitting.
    windowOn(QString());
    MainWindow *window = m_application->openWindow(QUrl::fromLocalFile(root), std::nullopt);
    // The window is opened directly because windowOn() resolves folders below the scratch folder,
    // and this one is on the mounted disk; the wait for the scans has to be repeated here.
    QVERIFY(test::waitForScans(*window->workspace()));
    const model::CSSFilePtr a = fileAt(*window->workspace(), root, u"a.css"_qs);
    QVERIFY(a);
    window->workspace()->setSelectedFile(a);
    editFirstValue(*a, QStringLiteral("blue"));
    QTRY_VERIFY(a->hasUnsavedChanges());
    // The disk is filled after the stylesheets are written and scanned, so the save is the first
    // thing to run out of space.
    QVERIFY(disk.fill());
    test::ScriptedAlerts alerts;
    // With a prompt, "Save" answers the question about unsaved changes and "OK" the report that
    // follows. Without one, the first "OK" answers the report and the second is left over.
    alerts.alertAnswers = {prompts ? std::optional<QString>(u"Save"_qs) : std::optional<QString>(u"OK"_qs),
                           std::optional<QString>(u"OK"_qs)};

    // Looking the action up by its object name lets one test body serve all five commands.
    window->findChild<QAction *>(command)->trigger();

    // A closing command raises the question and then the report, which makes two; Save and Save
    // All raise the report alone.
    QCOMPARE(alerts.alertRequests.size(), prompts ? 2 : 1);
    const platform::AlertRequest &report = alerts.alertRequests.last();
    QCOMPARE(report.message, u"\"a.css\" could not be saved."_qs);
    // The reason is taken from strerror, so the expected line follows the wording the system uses
    // for a full disk.
    QStringList lines{u"a.css: "_qs + QString::fromLocal8Bit(std::strerror(ENOSPC))};
    // The empty string becomes a blank line between the list of files and the consequence once the
    // lines are joined.
    if (!consequence.isEmpty())
        lines << QString() << consequence;
    QCOMPARE(report.informativeText, lines.join(u'\n'));
    // Nothing was lost: the window, its folder and the edits are there.
    QVERIFY(window->isVisible());
    QVERIFY(window->workspace()->folderUrl());
    QCOMPARE(m_quitRequests, 0);
    // The old content must survive whole: a save that emptied the file before it ran out of space
    // would fail here.
    QCOMPARE(test::readFile(QDir(root).filePath(u"a.css"_qs)), QByteArray("a{color:red}"));
    // Flag changes can arrive a turn late, so a dirty flag cleared by mistake gets the chance to
    // show before the next two checks.
    QVERIFY(test::letOneTurnPass());
    QVERIFY(a->hasUnsavedChanges());
    QVERIFY(window->isWindowModified());
}

void tst_WindowCommands::keptOtherVersionIsNoFailure()
{
    MainWindow *window = windowOn(QStringLiteral("site"));
    const model::CSSFilePtr a = window->workspace()->selectedFile();
    QCOMPARE(a->name(), u"a.css"_qs);
    editFirstValue(*a, QStringLiteral("blue"));
    QTRY_VERIFY(window->commands()->saveAction()->isEnabled());
    // Written behind the application's back while a.css has an unsaved edit, which makes the save
    // a conflict between two versions.
    QVERIFY(test::writeFile(path(u"site/a.css"_qs), "x{margin:0}"));
    test::ScriptedAlerts alerts;
    // One answer for each of the two commands below. Cancel leaves the file on disk and the edit
    // in memory as they are.
    alerts.alertAnswers = {u"Cancel"_qs, u"Cancel"_qs};

    // The user's answer is the end of it: no report follows.
    window->commands()->saveAction()->trigger();
    QCOMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().message, u"\u201ca.css\u201d was changed by another application."_qs);
    window->commands()->saveAllAction()->trigger();
    // Save All asks again, as the first Cancel settled nothing. The count goes from 1 to 2, and a
    // failure report on top would make it 3.
    QCOMPARE(alerts.alertRequests.size(), 2);
    QCOMPARE(test::readFile(path(u"site/a.css"_qs)), QByteArray("x{margin:0}"));
    QVERIFY(a->hasUnsavedChanges());
}

void tst_WindowCommands::openFolder_data()
{
    QTest::addColumn<QString>("windowFolder");
    QTest::addColumn<QString>("chosen");              // empty: the chooser is cancelled
    QTest::addColumn<QStringList>("expectedFolders"); // of every window, in order

    QTest::newRow("empty window takes the folder") << QString() << u"site"_qs << QStringList{u"site"_qs};
    QTest::newRow("window with a folder opens another")
        << u"other"_qs << u"site"_qs << QStringList{u"other"_qs, u"site"_qs};
    // Open Folder does not look for a window that already shows the folder, unlike Open Recent,
    // where picking a shown folder opens no second window.
    QTest::newRow("the folder the window shows opens again")
        << u"site"_qs << u"site"_qs << QStringList{u"site"_qs, u"site"_qs};
    QTest::newRow("cancelled") << u"other"_qs << QString() << QStringList{u"other"_qs};
}

void tst_WindowCommands::openFolder()
{
    QFETCH(QString, windowFolder);
    QFETCH(QString, chosen);
    QFETCH(QStringList, expectedFolders);

    test::ScriptedAlerts alerts;
    // An empty optional is how the scripted chooser says it was cancelled.
    alerts.folderAnswers = {chosen.isEmpty() ? std::optional<QUrl>() : QUrl::fromLocalFile(path(chosen))};
    MainWindow *window = windowOn(windowFolder);
    window->commands()->openFolderAction()->trigger();
    // The chooser may be asked for after the action has returned, so the count is retried.
    QTRY_COMPARE(alerts.folderRequests.size(), 1);
    QCOMPARE(alerts.folderRequests.first().prompt, u"Open Folder"_qs);
    QCOMPARE(alerts.folderRequests.first().message, u"Choose a folder containing CSS files"_qs);

    QTRY_COMPARE(m_application->windows().size(), expectedFolders.size());
    QStringList folders;
    for (const MainWindow *each : m_application->windows()) {
        const std::optional<QUrl> &url = each->workspace()->folderUrl();
        // Paths are made relative to the scratch folder to match the table; a window without a
        // folder counts as an empty string.
        folders.append(url ? QDir(m_dir->path()).relativeFilePath(url->toLocalFile()) : QString());
    }
    QCOMPARE(folders, expectedFolders);
    // Opening through the chooser must also enter the folder in the recent list.
    if (!chosen.isEmpty())
        QVERIFY(workspace::RecentFoldersStore::shared().folders().contains(QUrl::fromLocalFile(path(chosen))));
}

void tst_WindowCommands::revert_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("selectOtherWhileAsking");
    QTest::addColumn<QString>("aValue");
    QTest::addColumn<QString>("bValue");

    QTest::newRow("Revert") << std::optional<QString>(u"Revert"_qs) << false << u"red"_qs << u"green"_qs;
    QTest::newRow("Cancel") << std::optional<QString>(u"Cancel"_qs) << false << u"blue"_qs << u"green"_qs;
    QTest::newRow("dismissed") << std::optional<QString>() << false << u"blue"_qs << u"green"_qs;
    // Revert belongs to the file that was selected when the question came up. b.css is selected
    // while the alert is open, yet a.css goes back to red and b.css keeps its green.
    QTest::newRow("selection moved while asking")
        << std::optional<QString>(u"Revert"_qs) << true << u"red"_qs << u"green"_qs;
}

void tst_WindowCommands::revert()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, selectOtherWhileAsking);

    InterruptedAlerts alerts;
    alerts.alertAnswers = {answer};
    MainWindow *window = windowOn(QStringLiteral("site"));
    const workspace::WorkspacePtr workspace = window->workspace();
    const model::CSSFilePtr a = fileAt(*workspace, path(u"site"_qs), u"a.css"_qs);
    const model::CSSFilePtr b = fileAt(*workspace, path(u"site"_qs), u"b.css"_qs);
    QVERIFY(a && b);
    editFirstValue(*a, QStringLiteral("blue"));
    editFirstValue(*b, QStringLiteral("green"));
    QTRY_VERIFY(window->commands()->revertAction()->isEnabled());
    // The lambda holds its own references to the workspace and the file, and runs inside the
    // alert, before the scripted "Revert" is handed back.
    if (selectOtherWhileAsking)
        alerts.whileAsking = [workspace, b] { workspace->setSelectedFile(b); };

    window->commands()->revertAction()->trigger();

    QCOMPARE(alerts.alertRequests.size(), 1);
    const platform::AlertRequest &request = alerts.alertRequests.first();
    QCOMPARE(request.style, platform::AlertRequest::Style::Warning);
    QCOMPARE(request.message, u"Revert \"a.css\" to saved version?"_qs);
    QCOMPARE(request.informativeText, u"Your unsaved changes will be lost."_qs);
    QCOMPARE(test::ScriptedAlerts::buttonTitles(request), (QStringList{u"Revert"_qs, u"Cancel"_qs}));
    // Revert is the default button here, so Return reverts; this fits the row in the alert tests
    // where Revert and Cancel give Revert.
    QCOMPARE(request.buttons.at(0).role, platform::AlertButton::Role::Default);
    QCOMPARE(request.buttons.at(1).role, platform::AlertButton::Role::Cancel);
    // The alert must name the window it belongs to, since several windows can be open.
    QCOMPARE(request.window.data(), window);

    QFETCH(QString, aValue);
    QFETCH(QString, bValue);
    QTRY_COMPARE(firstValue(a), aValue);
    // The file on disk says red, so a.css is clean exactly when its value is red again; with blue
    // kept, it must still be dirty.
    QTRY_COMPARE(a->hasUnsavedChanges(), aValue != u"red");
    QCOMPARE(firstValue(b), bValue);
    QVERIFY(b->hasUnsavedChanges());
}

void tst_WindowCommands::closeWindowAndQuit()
{
    MainWindow *first = windowOn(QStringLiteral("site"));
    // A QPointer turns null when the window is deleted, which is how the test sees that closing
    // also destroys it.
    const QPointer<MainWindow> second = windowOn(QStringLiteral("other"));
    second->commands()->closeWindowAction()->trigger();
    // Retried because the window need not be destroyed within the trigger itself.
    QTRY_VERIFY(!second);
    QCOMPARE(m_application->windows(), QList<MainWindow *>{first});
    // One window was still open, so closing the other must not count as quitting.
    QCOMPARE(m_quitRequests, 0);

    // Nothing is edited, so Quit reaches the handler without a question, and no scripted alerts
    // are needed.
    first->commands()->quitAction()->trigger();
    QCOMPARE(m_quitRequests, 1);
}

void tst_WindowCommands::undoTitles_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<bool>("undoFirst");
    QTest::addColumn<QString>("undoTitle");
    QTest::addColumn<bool>("undoEnabled");
    QTest::addColumn<QString>("redoTitle");
    QTest::addColumn<bool>("redoEnabled");

    QTest::newRow("named step") << u"Edit Property"_qs << false << u"Undo Edit Property"_qs << true << u"Redo"_qs
                                << false;
    // Undoing moves the name across: Undo falls back to its plain title and goes off, while Redo
    // takes over "Edit Property" and goes on.
    QTest::newRow("named step undone") << u"Edit Property"_qs << true << u"Undo"_qs << false << u"Redo Edit Property"_qs
                                       << true;
    // A step without a name is still a step: the title stays plain but the command is enabled.
    QTest::newRow("unnamed step") << QString() << false << u"Undo"_qs << true << u"Redo"_qs << false;
}

void tst_WindowCommands::undoTitles()
{
    QFETCH(QString, actionName);
    QFETCH(bool, undoFirst);

    MainWindow *window = windowOn(QStringLiteral("site"));
    const WindowCommands *commands = window->commands();
    QCOMPARE(commands->undoAction()->text(), u"&Undo"_qs);
    QVERIFY(!commands->undoAction()->isEnabled());
    QVERIFY(!commands->redoAction()->isEnabled());

    platform::UndoManager *manager = window->undoManager();
    int value = 1;
    // Sets a value and registers its own inverse. The call setValue(2) stores 1 for undo; undoing
    // then sets 1 and registers 2, which the manager keeps as the redo. The lambda gets itself as
    // a parameter because it cannot name itself in its own body. The stored steps refer to locals,
    // so they may run only inside this test.
    const auto setValue = [manager, &value](int newValue, const auto &self) -> void {
        const int old = std::exchange(value, newValue);
        manager->registerUndo(&value, [&self, old] { self(old, self); });
    };
    setValue(2, setValue);
    if (!actionName.isEmpty())
        manager->setActionName(actionName);
    if (undoFirst) {
        commands->undoAction()->trigger();
        QCOMPARE(value, 1);
    }

    // The menu text has an Alt marker, as in "&Undo", which is taken out before comparing with the
    // table.
    QTEST(QString(commands->undoAction()->text()).remove(u'&'), "undoTitle");
    QTEST(commands->undoAction()->isEnabled(), "undoEnabled");
    QTEST(QString(commands->redoAction()->text()).remove(u'&'), "redoTitle");
    QTEST(commands->redoAction()->isEnabled(), "redoEnabled");
}

void tst_WindowCommands::focusedTextFieldUndoesFirst()
{
    MainWindow *window = windowOn(QStringLiteral("site"));
    auto *field = new QLineEdit(window);
    field->show();
    window->activateWindow();
    // A widget gets the keyboard focus once its window is active, so this wait comes before
    // setFocus().
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);

    bool undone = false;
    // Registered before the typing, so both the window and the field have something to undo when
    // the action is triggered.
    window->undoManager()->registerUndo(this, [&undone] { undone = true; });
    window->undoManager()->setActionName(QStringLiteral("Edit Property"));
    QTest::keyClicks(field, QStringLiteral("a"));
    QCOMPARE(field->text(), u"a"_qs);

    // The field's text goes first and the window's step stays untouched, even though both have
    // history.
    window->commands()->undoAction()->trigger();
    QCOMPARE(field->text(), QString());
    QVERIFY(!undone);

    // With the field's own history spent, the window's comes next.
    window->commands()->undoAction()->trigger();
    QVERIFY(undone);
}

void tst_WindowCommands::undoKeysPassAFieldWithNothingToUndo_data()
{
    QTest::addColumn<bool>("fieldKnowsCtrlY"); // false: a field of the X11 key scheme
    QTest::addColumn<QString>("typed");        // into the field first
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<QStringList>("log"); // of the window's steps

    const QKeyCombination undo(Qt::ControlModifier, Qt::Key_Z);
    const QKeyCombination redo(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
    const QKeyCombination redoY(Qt::ControlModifier, Qt::Key_Y);
    // An empty field has nothing to undo, so the key must pass it and run the window's step.
    QTest::newRow("undo, empty field") << true << QString() << undo << QString() << QStringList{u"undone"_qs};
    // Here the field keeps the key: its text is undone, and the log of the window's steps stays
    // empty.
    QTest::newRow("undo, field with typing") << true << u"ab"_qs << undo << QString() << QStringList();
    // The redo rows press Ctrl+Z first to have something to redo, which is why "undone" stands in
    // the log before "redone".
    QTest::newRow("redo, empty field") << true << QString() << redo << QString()
                                       << QStringList{u"undone"_qs, u"redone"_qs};
    QTest::newRow("redo by Ctrl+Y, empty field")
        << true << QString() << redoY << QString() << QStringList{u"undone"_qs, u"redone"_qs};
    // Ctrl+Z empties the field and Ctrl+Y brings "ab" back; both stay in the field, so the
    // window's log is empty.
    QTest::newRow("redo by Ctrl+Y, field with typing") << true << u"ab"_qs << redoY << u"ab"_qs << QStringList();
    // The field leaves Ctrl+Y to the window's redo, which must know that the
    // field's own undo just made something to redo.
    QTest::newRow("redo by Ctrl+Y, empty field without that key")
        << false << QString() << redoY << QString() << QStringList{u"undone"_qs, u"redone"_qs};
    QTest::newRow("redo by Ctrl+Y, field without that key, with typing")
        << false << u"ab"_qs << redoY << u"ab"_qs << QStringList();
}

// The keys, unlike the menu, first reach the focused field: one with no
// history of its own must not swallow them.
void tst_WindowCommands::undoKeysPassAFieldWithNothingToUndo()
{
    QFETCH(bool, fieldKnowsCtrlY);
    QFETCH(QString, typed);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, fieldAfter);
    QFETCH(QStringList, log);

    MainWindow *window = windowOn(QStringLiteral("site"));
    // Both redo keys, whatever the platform's key scheme names: the X11
    // scheme has no Ctrl+Y, the offscreen platform's has both.
    for (const QKeySequence &redo : {QKeySequence(u"Ctrl+Shift+Z"_qs), QKeySequence(u"Ctrl+Y"_qs)})
        QVERIFY(window->commands()->redoAction()->shortcuts().contains(redo));
    // The second class leaves Ctrl+Y alone, so both key schemes are tested on whatever platform
    // runs the test.
    QLineEdit *field = fieldKnowsCtrlY ? new QLineEdit(window) : new FieldWithoutCtrlY(window);
    field->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);

    // A step whose undo registers its redo, as the pickers' do.
    QStringList steps;
    platform::UndoManager *manager = window->undoManager();
    // Each run logs itself and registers its opposite: step(true) logs "undone" and leaves
    // step(false), which logs "redone" when the redo key reaches the window. A std::function is
    // used so that the lambda can refer to itself.
    std::function<void(bool)> step = [&](bool undoing) {
        steps.append(undoing ? u"undone"_qs : u"redone"_qs);
        manager->registerUndo(this, [&step, undoing] { step(!undoing); });
    };
    manager->registerUndo(this, [&step] { step(true); });
    manager->setActionName(QStringLiteral("Edit Color"));
    QTest::keyClicks(field, typed);

    // The whole combination is compared, so Ctrl+Shift+Z counts as a redo key although it shares
    // the Z.
    if (key != QKeyCombination(Qt::ControlModifier, Qt::Key_Z))
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier); // the undo to redo
    QTest::keyClick(field, key.key(), key.keyboardModifiers());
    QCOMPARE(field->text(), fieldAfter);
    QCOMPARE(steps, log);
    // The steps refer to locals of this function while the window lives on until cleanup(), so
    // they are dropped before those locals go.
    manager->removeAllActions(this);
}

void tst_WindowCommands::stylesheetCommands_data()
{
    // Null and empty differ: QByteArray() means that no stylesheet is made, while QByteArray("")
    // makes one with nothing in it.
    QTest::addColumn<QByteArray>("content"); // of the only stylesheet; null: none
    QTest::addColumn<workspace::CanvasTab>("tab");
    QTest::addColumn<bool>("selectRuleset");
    QTest::addColumn<bool>("fileCommands"); // New Ruleset, New Variable, the tabs
    QTest::addColumn<bool>("newProperty");
    QTest::addColumn<QString>("filterTitle");
    QTest::addColumn<bool>("filterEnabled");

    using workspace::CanvasTab;
    const QString rulesets = QStringLiteral("Filter Rulesets");
    const QString variables = QStringLiteral("Filter Variables");
    QTest::newRow("no stylesheet") << QByteArray() << CanvasTab::Nodes << false << false << false << rulesets << false;
    QTest::newRow("rulesets on the nodes tab")
        << QByteArray("a{color:red}") << CanvasTab::Nodes << false << true << false << rulesets << true;
    // The file commands need a selected file, not content, so they are on for an empty stylesheet;
    // the filter has nothing to work on and is off.
    QTest::newRow("no rulesets on the nodes tab")
        << QByteArray("") << CanvasTab::Nodes << false << true << false << rulesets << false;
    QTest::newRow("ruleset selected") << QByteArray("a{color:red}") << CanvasTab::Nodes << true << true << true
                                      << rulesets << true;
    // The filter's title follows the tab, and its state follows whether that tab has entries. One
    // ruleset does not help on the variables tab, which needs a custom property such as --accent.
    QTest::newRow("no custom properties on the variables tab")
        << QByteArray("a{color:red}") << CanvasTab::Variables << false << true << false << variables << false;
    QTest::newRow("custom property on the variables tab")
        << QByteArray("a{color:red}:root{--accent:red}") << CanvasTab::Variables << false << true << false << variables
        << true;
    // On the code tab the title falls back to rulesets, but the command stays off although the
    // file has one.
    QTest::newRow("code tab") << QByteArray(":root{--accent:red}") << CanvasTab::Code << false << true << false
                              << rulesets << false;
}

void tst_WindowCommands::stylesheetCommands()
{
    QFETCH(QByteArray, content);
    QFETCH(workspace::CanvasTab, tab);
    QFETCH(bool, selectRuleset);

    if (!content.isNull())
        QVERIFY(test::writeFile(path(u"sheets/only.css"_qs), content));
    else
        QVERIFY(QDir().mkpath(path(u"sheets"_qs)));
    MainWindow *window = windowOn(QStringLiteral("sheets"));
    const workspace::WorkspacePtr workspace = window->workspace();
    // A lone stylesheet is selected on opening, and an empty folder selects nothing; the expected
    // states below rest on this.
    QCOMPARE(workspace->selectedFile() != nullptr, !content.isNull());
    workspace->setCanvasTab(tab);
    // Done after the tab is set and only in the row that expects New Property to be enabled.
    if (selectRuleset)
        workspace->setSelectedRuleset(workspace->selectedFile()->rulesets().first());

    const WindowCommands *commands = window->commands();
    QFETCH(bool, fileCommands);
    // These five share one column, so the message names the action that breaks the rule.
    for (const QAction *action :
         {commands->newRulesetAction(), commands->newVariableAction(), commands->rulesetsTabAction(),
          commands->variablesTabAction(), commands->codeTabAction()})
        QVERIFY2(action->isEnabled() == fileCommands, qPrintable(action->text()));
    QTEST(commands->newPropertyAction()->isEnabled(), "newProperty");
    QTEST(QString(commands->filterAction()->text()).remove(u'&'), "filterTitle");
    QTEST(commands->filterAction()->isEnabled(), "filterEnabled");
}

void tst_WindowCommands::requestsAndTabs_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("raised"); // the request flag, or empty
    QTest::addColumn<workspace::CanvasTab>("tab");

    using workspace::CanvasTab;
    // The window's canvas answers (and lowers) the requests for sheets and
    // the filter field at once; the property panel's is still waiting.
    QTest::newRow("New Ruleset") << u"newRulesetAction"_qs << QString() << CanvasTab::Nodes;
    QTest::newRow("New Property") << u"newPropertyAction"_qs << u"addProperty"_qs << CanvasTab::Nodes;
    // New Variable also switches the tab, as the other expected values for commands that add or
    // filter stay on Nodes.
    QTest::newRow("New Variable") << u"newVariableAction"_qs << QString() << CanvasTab::Variables;
    QTest::newRow("Filter") << u"filterAction"_qs << QString() << CanvasTab::Nodes;
    QTest::newRow("Variables") << u"variablesTabAction"_qs << QString() << CanvasTab::Variables;
    QTest::newRow("Code") << u"codeTabAction"_qs << QString() << CanvasTab::Code;
}

void tst_WindowCommands::requestsAndTabs()
{
    QFETCH(QString, action);
    QFETCH(QString, raised);

    MainWindow *window = windowOn(QStringLiteral("site"));
    const workspace::WorkspacePtr workspace = window->workspace();
    // New Property is enabled only with a selected ruleset, so one is selected for all the rows.
    workspace->setSelectedRuleset(workspace->selectedFile()->rulesets().first());
    auto *item = window->findChild<QAction *>(action);
    QVERIFY(item);
    QVERIFY(item->isEnabled());

    item->trigger();

    // An empty "raised" makes all four comparisons expect false, so a request that is left
    // standing is caught whichever command raised it.
    QCOMPARE(workspace->shouldShowNewRulesetSheet(), raised == u"newRuleset");
    QCOMPARE(workspace->shouldAddProperty(), raised == u"addProperty");
    QCOMPARE(workspace->shouldAddVariable(), raised == u"addVariable");
    QCOMPARE(workspace->shouldFocusSearch(), raised == u"focusSearch");
    QTEST(workspace->canvasTab(), "tab");

    // The way back from the code tab is checked here, since a window starts on Nodes and a row of
    // its own would prove nothing.
    if (action == u"codeTabAction") {
        window->commands()->rulesetsTabAction()->trigger();
        QCOMPARE(workspace->canvasTab(), workspace::CanvasTab::Nodes);
    }
}

void tst_WindowCommands::requestsWorkAgainOnceConsumed_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<workspace::CanvasTab>("tab");
    // Tells from the canvas state that the request was answered; each row looks at a different
    // field.
    QTest::addColumn<std::function<bool(const canvas::CanvasState &)>>("answered");

    using canvas::CanvasState;
    using workspace::CanvasTab;
    QTest::newRow("New Ruleset") << u"newRulesetAction"_qs << CanvasTab::Nodes
                                 << std::function([](const CanvasState &state) { return state.showNewRulesetSheet; });
    QTest::newRow("New Variable") << u"newVariableAction"_qs << CanvasTab::Variables
                                  << std::function([](const CanvasState &state) { return state.showNewVariableSheet; });
    QTest::newRow("Filter") << u"filterAction"_qs << CanvasTab::Nodes
                            << std::function([](const CanvasState &state) { return state.searchFocused; });
}

// The canvas lowers the requests it answers, so each command works again.
void tst_WindowCommands::requestsWorkAgainOnceConsumed()
{
    QFETCH(QString, action);
    QFETCH(std::function<bool(const canvas::CanvasState &)>, answered);

    MainWindow *window = windowOn(QStringLiteral("site"));
    const workspace::WorkspacePtr workspace = window->workspace();
    canvas::CanvasController &canvas = *window->canvasController();
    auto *item = window->findChild<QAction *>(action);
    QVERIFY(item);

    // The second pass is the real test: a request that stayed raised after the first would not be
    // noticed as new.
    for (int time = 0; time < 2; ++time) {
        // Puts the canvas back to its initial state, so a sheet left open by the first pass cannot
        // pass for an answer in the second.
        canvas.modifyState([](canvas::CanvasState &state) { state = canvas::CanvasState(); });
        item->trigger();
        // Checked without a retry, as the canvas has to answer within the trigger.
        QVERIFY(answered(canvas.state()));
        QTEST(workspace->canvasTab(), "tab");
        QVERIFY(!workspace->shouldShowNewRulesetSheet());
        QVERIFY(!workspace->shouldAddVariable());
        QVERIFY(!workspace->shouldFocusSearch());
    }
}

// The undo steps of a reverted file, or of the files of a closed folder,
// would put back rulesets the file no longer has.
void tst_WindowCommands::revertedOrClosedFilesLeaveNoUndo()
{
    test::ScriptedAlerts alerts;
    MainWindow *window = windowOn(QStringLiteral("site"));
    const workspace::WorkspacePtr workspace = window->workspace();
    platform::UndoManager *undo = window->undoManager();
    canvas::CanvasController &canvas = *window->canvasController();
    const model::CSSFilePtr a = fileAt(*workspace, path(u"site"_qs), u"a.css"_qs);
    const model::CSSFilePtr b = fileAt(*workspace, path(u"site"_qs), u"b.css"_qs);
    QCOMPARE(workspace->selectedFile(), a);

    // Leaves a step for a.css in the window's one undo manager, which b.css shares.
    canvas.deleteRuleset(a->rulesets().first()->id());
    QVERIFY(test::letOneTurnPass());
    workspace->setSelectedFile(b);
    canvas.duplicateRuleset(b->rulesets().first()->id());
    QVERIFY(test::letOneTurnPass());
    // Revert works on the selected file, so the selection goes back from b.css to a.css.
    workspace->setSelectedFile(a);

    alerts.alertAnswers = {u"Revert"_qs};
    window->commands()->revertAction()->trigger();
    // The deleted ruleset is read back from disk, taking the count from 0 to 1.
    QTRY_COMPARE(a->rulesets().size(), 1);
    QTRY_VERIFY(!a->hasUnsavedChanges());
    // Only b's step is left, and undoing it leaves a alone.
    QCOMPARE(undo->undoActionName(), u"Duplicate Ruleset"_qs);
    undo->undo();
    // The step of b.css was the last one; if the deletion in a.css had been kept, there would
    // still be something to undo.
    QVERIFY(!undo->canUndo());
    QCOMPARE(a->rulesets().size(), 1);
    QCOMPARE(b->rulesets().size(), 1);

    // Gives the closing half of the test a new step to lose, and an unsaved change to ask about.
    canvas.duplicateRuleset(a->rulesets().first()->id());
    QVERIFY(test::letOneTurnPass());
    QVERIFY(undo->canUndo());
    // Closing with an unsaved change raises a question, and this answer lets the project close
    // without writing the file.
    alerts.alertAnswers = {u"Don't Save"_qs};
    workspace->closeProject();
    QVERIFY(!undo->canUndo());
    QVERIFY(!undo->canRedo());
}

void tst_WindowCommands::closeProjectRightAfter_data()
{
    // The rows come from a shared helper and supply the columns "actions" and "asked" that the
    // test fetches.
    test::addRightAfterRows();
}

void tst_WindowCommands::closeProjectRightAfter()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, asked);
    test::ScriptedAlerts alerts;
    MainWindow *window = windowOn(u"site"_qs);
    const workspace::WorkspacePtr workspace = window->workspace();
    // b.css is not the selected file, so the question has to cover files other than the one on
    // show.
    const model::CSSFilePtr file = fileAt(*workspace, path(u"site"_qs), u"b.css"_qs);
    test::doActions(*file, actions);

    alerts.alertAnswers = {u"Cancel"_qs};
    // Called straight after the edits with no turn of the event loop between, so the decision to
    // ask may not rest on a flag that arrives later.
    workspace->closeProject();

    QCOMPARE(alerts.alertRequests.size(), asked ? 1 : 0);
    // Cancel keeps the folder open; where nothing was asked, the answer goes unused and the folder
    // is closed.
    QCOMPARE(workspace->folderUrl().has_value(), asked);
    if (asked) {
        QCOMPARE(alerts.alertRequests.first().message, u"Save changes to \"b.css\" before closing?"_qs);
        QVERIFY(file->hasUnsavedChanges());
        QVERIFY(workspace->files().contains(file));
    }
}

void tst_WindowCommands::openRecentLabels()
{
    // A name with an ampersand and a parent other than the scratch folder, to test both halves of
    // a label.
    QVERIFY(QDir().mkpath(path(u"web/R&D"_qs)));
    MainWindow *window = windowOn(QString());
    const QMenu *menu = window->commands()->openRecentMenu();
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), u"No Recent Folders"_qs);
    // The entry is a notice for an empty list, so it must not be clickable.
    QVERIFY(!menu->actions().first()->isEnabled());

    workspace::RecentFoldersStore::shared().record(QUrl::fromLocalFile(path(u"site"_qs)));
    workspace::RecentFoldersStore::shared().record(QUrl::fromLocalFile(path(u"web/R&D"_qs)));

    QStringList titles;
    // Reads the same menu object as before without opening it, so the menu has to follow the store
    // by itself.
    for (const QAction *action : menu->actions())
        titles.append(action->isSeparator() ? u"-"_qs : action->text());
    const QString site = QStringLiteral("site \u2014 ") + QFileInfo(m_dir->path()).fileName();
    // The newest folder comes first, each with the name of its parent after the dash. "R&D" is
    // doubled to "R&&D", because a menu would otherwise take the ampersand for an Alt marker.
    QCOMPARE(titles, (QStringList{u"R&&D \u2014 web"_qs, site, u"-"_qs, u"&Clear Menu"_qs}));
}

void tst_WindowCommands::openRecent_data()
{
    QTest::addColumn<QStringList>("windows"); // folders of the open windows; "" has none
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("expectedWindows");
    QTest::addColumn<QStringList>("expectedRecent"); // newest first

    // The folders are recorded as site, site, other, so the list starts as other, site. Choosing
    // one that a window already shows must not move it to the front.
    QTest::newRow("shown folder keeps its place")
        << QStringList{u"site"_qs} << u"site"_qs << QStringList{u"site"_qs} << QStringList{u"other"_qs, u"site"_qs};
    // The menu used is that of the first window, which has a folder, so the choice has to find the
    // empty window elsewhere. site then moves ahead of other.
    QTest::newRow("empty window takes it")
        << QStringList{u"other"_qs, QString()} << u"site"_qs << QStringList{u"other"_qs, u"site"_qs}
        << QStringList{u"site"_qs, u"other"_qs};
    QTest::newRow("new window when every window has a folder")
        << QStringList{u"other"_qs} << u"site"_qs << QStringList{u"other"_qs, u"site"_qs}
        << QStringList{u"site"_qs, u"other"_qs};
    // The list starts as other, site, gone; the failed choice drops gone and leaves the other two
    // in order.
    QTest::newRow("missing folder leaves only its own entry")
        << QStringList{QString()} << u"gone"_qs << QStringList{QString()} << QStringList{u"other"_qs, u"site"_qs};
    QTest::newRow("a file where the folder was") << QStringList{QString()} << u"bare/notes.txt"_qs
                                                 << QStringList{QString()} << QStringList{u"other"_qs, u"site"_qs};
}

void tst_WindowCommands::openRecent()
{
    QFETCH(QStringList, windows);
    QFETCH(QString, chosen);

    // The first window opened is the one whose menu is used, also when a later one is the right
    // target.
    MainWindow *first = nullptr;
    for (const QString &folder : std::as_const(windows)) {
        MainWindow *window = windowOn(folder);
        if (!first)
            first = window;
    }
    workspace::RecentFoldersStore &store = workspace::RecentFoldersStore::shared();
    QVERIFY(QDir().mkpath(path(u"gone"_qs)));
    // The store lists only folders that exist when it reads its list, so the
    // missing one is recorded first and removed afterwards.
    const QList<QUrl> recorded = {QUrl::fromLocalFile(path(chosen)), QUrl::fromLocalFile(path(u"site"_qs)),
                                  QUrl::fromLocalFile(path(u"other"_qs))};
    // Recording puts a folder at the front, so other, recorded last, heads the list before the
    // choice is made.
    for (const QUrl &url : recorded)
        store.record(url);
    QVERIFY(QDir(path(u"gone"_qs)).removeRecursively());
    QString chosenLabel = workspace::RecentFoldersStore::displayLabel(QUrl::fromLocalFile(path(chosen)));
    // Menu entries have their ampersands doubled, so the label is treated the same way before it
    // is compared.
    chosenLabel.replace(u'&', u"&&"_qs);

    QAction *item = nullptr;
    for (QAction *action : first->commands()->openRecentMenu()->actions()) {
        if (action->text() == chosenLabel)
            item = action;
    }
    QVERIFY(item);
    item->trigger();

    QFETCH(QStringList, expectedWindows);
    // The window may open after the trigger returns; the folder of each window is compared once
    // the number is right.
    QTRY_COMPARE(m_application->windows().size(), expectedWindows.size());
    QStringList folders;
    for (const MainWindow *each : m_application->windows()) {
        const std::optional<QUrl> &url = each->workspace()->folderUrl();
        folders.append(url ? QDir(m_dir->path()).relativeFilePath(url->toLocalFile()) : QString());
    }
    QCOMPARE(folders, expectedWindows);

    QFETCH(QStringList, expectedRecent);
    QStringList recent;
    for (const QUrl &url : store.folders())
        recent.append(QDir(m_dir->path()).relativeFilePath(url.toLocalFile()));
    QCOMPARE(recent, expectedRecent);
}

void tst_WindowCommands::clearMenu()
{
    MainWindow *window = windowOn(QStringLiteral("site"));
    // Opening the window has recorded its folder, so there is something to clear.
    QVERIFY(!workspace::RecentFoldersStore::shared().folders().isEmpty());
    const QMenu *menu = window->commands()->openRecentMenu();
    auto *clear = menu->findChild<QAction *>(QStringLiteral("clearRecentAction"));
    QVERIFY(clear);
    clear->trigger();

    QVERIFY(workspace::RecentFoldersStore::shared().folders().isEmpty());
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), u"No Recent Folders"_qs);
    // Clearing must store an empty list. A removed key would read as no value at all and fail the
    // comparison.
    QCOMPARE(platform::UserDefaults::standard().stringList(u"recentFolderPaths"),
             std::optional<QStringList>(QStringList()));
}

void tst_WindowCommands::helpOpensTheConfiguredHost()
{
    // Qt calls the handler by its method name, which is why openedUrl() is a public slot. It keeps
    // the page from reaching a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openedUrl");
    MainWindow *window = windowOn(QString());
    platform::UserDefaults::standard().setString(u"helpHost", QStringLiteral("docs.internal.example"));
    // The menu takes a host configured while the application runs when it opens.
    QMetaObject::invokeMethod(window->menuBar()->findChild<QMenu *>(QStringLiteral("helpMenu")), "aboutToShow");
    window->commands()->helpAction()->trigger();
    // The setting and the handler are undone before the comparison, because a failed check returns
    // at once and would leave them to later tests.
    platform::UserDefaults::standard().remove(u"helpHost"_qs);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    // The configured value supplies just the host; the https scheme and the path are added by the
    // command.
    QCOMPARE(m_openedUrls, (QList<QUrl>{QUrl(u"https://docs.internal.example/plom/docs/index.html"_qs)}));
}

void tst_WindowCommands::helpWithoutAHostOpensTheManualOrIsDisabled()
{
    // No placeholder address: without a configured host, the manual shipped
    // with the program, and without that, nothing to open.
    platform::UserDefaults::standard().remove(u"helpHost"_qs);
    QTemporaryDir shipped;
    const QString manual = QDir(shipped.path()).filePath(QStringLiteral("README.md"));
    const QString absent = QDir(shipped.path()).filePath(QStringLiteral("absent/README.md"));
    QVERIFY(test::writeFile(manual, "# Velorin\n"));
    // The candidates are tried in order and the first file that exists is taken, so the absent one
    // is passed over.
    QCOMPARE(WindowCommands::helpUrl({absent, manual}), std::optional<QUrl>(QUrl::fromLocalFile(manual)));
    QCOMPARE(WindowCommands::helpUrl({absent}), std::nullopt);

    // The test program has no manual beside it: the command is disabled,
    // and enabled again as soon as a host is configured.
    MainWindow *window = windowOn(QString());
    QMenu *help = window->menuBar()->findChild<QMenu *>(QStringLiteral("helpMenu"));
    QVERIFY(help);
    // The enabled state is worked out again when the menu is about to open, so the signal has to
    // be sent after each change of the setting.
    QMetaObject::invokeMethod(help, "aboutToShow");
    QVERIFY(!window->commands()->helpAction()->isEnabled());
    platform::UserDefaults::standard().setString(u"helpHost", QStringLiteral("docs.internal.example"));
    QMetaObject::invokeMethod(help, "aboutToShow");
    QVERIFY(window->commands()->helpAction()->isEnabled());
    platform::UserDefaults::standard().remove(u"helpHost"_qs);
}

void tst_WindowCommands::helpSaysWhenNoProgramOpensThePage_data()
{
    QTest::addColumn<bool>("opens");
    // The column is what the replaced opener returns, that is, whether a program took the page.
    QTest::newRow("a program takes the page") << true;
    QTest::newRow("no program opens it") << false;
}

void tst_WindowCommands::helpSaysWhenNoProgramOpensThePage()
{
    QFETCH(bool, opens);

    test::ScriptedAlerts alerts;
    MainWindow *window = windowOn(QString());
    QList<QUrl> handed;
    // Stands in for the desktop and keeps each address it is given, so both the address and the
    // number of attempts can be checked.
    window->commands()->setUrlOpener([&handed, opens](const QUrl &url) {
        handed.append(url);
        return opens;
    });
    platform::UserDefaults::standard().setString(u"helpHost", QStringLiteral("docs.internal.example"));
    QMetaObject::invokeMethod(window->menuBar()->findChild<QMenu *>(QStringLiteral("helpMenu")), "aboutToShow");
    window->commands()->helpAction()->trigger();
    platform::UserDefaults::standard().remove(u"helpHost"_qs);

    const QUrl page(u"https://docs.internal.example/plom/docs/index.html"_qs);
    // The page is handed over once in either row; a failure must not lead to a second attempt.
    QCOMPARE(handed, QList<QUrl>{page});
    if (opens) {
        QVERIFY(alerts.alertRequests.isEmpty());
        return;
    }
    QCOMPARE(alerts.alertRequests.size(), 1);
    const platform::AlertRequest &alert = alerts.alertRequests.first();
    QCOMPARE(alert.message, u"Velorin Help cannot be opened."_qs);
    // The alert has to contain the full address that could not be opened.
    QVERIFY2(alert.informativeText.contains(page.toString()), qPrintable(alert.informativeText));
    QCOMPARE(test::ScriptedAlerts::buttonTitles(alert), QStringList{u"OK"_qs});
    QCOMPARE(alert.window.data(), window);
}

void tst_WindowCommands::preferencesOpenOnce()
{
    MainWindow *first = windowOn(QStringLiteral("site"));
    MainWindow *second = windowOn(QString());
    first->commands()->preferencesAction()->trigger();
    second->commands()->preferencesAction()->trigger();
    // Counts the preferences windows that are visible among all top-level widgets, so a hidden one
    // does not matter. Two windows asked for it, and one must be showing.
    const QList<app::PreferencesWindow *> shown = [] {
        QList<app::PreferencesWindow *> found;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *preferences = qobject_cast<app::PreferencesWindow *>(widget);
                preferences && preferences->isVisible())
                found.append(preferences);
        }
        return found;
    }();
    QCOMPARE(shown.size(), 1);
}

void tst_WindowCommands::about()
{
    test::ScriptedAlerts alerts;
    MainWindow *window = windowOn(QString());
    window->commands()->aboutAction()->trigger();
    // No answer is queued for this alert; the request is recorded all the same.
    QCOMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().style, platform::AlertRequest::Style::Informational);
    QCOMPARE(alerts.alertRequests.first().message, u"Velorin"_qs);
}

void tst_WindowCommands::checkForUpdatesFollowsTheUpdater()
{
    // The system picks a free port for a short-lived server. Once the block ends, nothing listens
    // there, so the update check gets a local address that does not answer.
    quint16 port = 0;
    {
        QTcpServer closed; // nothing listens on its port afterwards
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    test::ScriptedAlerts alerts;
    MainWindow *window = windowOn(QString());
    QAction *check = window->commands()->checkForUpdatesAction();
    QCOMPARE(check->text(), u"Check for &Updates\u2026"_qs);
    // No feed is configured by default: there is nothing to check against.
    platform::UserDefaults::standard().remove(u"updateFeedURL");
    QMenu *helpMenu = window->findChild<QMenu *>(QStringLiteral("helpMenu"));
    QVERIFY(helpMenu);
    // The signal is sent by hand because the command's state is refreshed when the menu is about
    // to open.
    Q_EMIT helpMenu->aboutToShow();
    QVERIFY(!check->isEnabled());
    // Even when triggered directly, the command must not start a check or raise an alert without a
    // feed.
    check->trigger();
    QVERIFY(alerts.alertRequests.isEmpty());

    platform::UserDefaults::standard().setString(u"updateFeedURL",
                                                 QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(port));
    Q_EMIT helpMenu->aboutToShow();
    QVERIFY(check->isEnabled());

    check->trigger();
    // The command is off while a check is under way, so a second one cannot be started on top of
    // it.
    QVERIFY(!check->isEnabled());
    // The connection to the closed port fails, which ends the check, turns the command on again
    // and leaves exactly one alert.
    QTRY_VERIFY(check->isEnabled());
    QCOMPARE(alerts.alertRequests.size(), 1);
    // Removed again so that later code in this process does not find the test's feed address in
    // the settings.
    platform::UserDefaults::standard().remove(u"updateFeedURL");
}

QTEST_MAIN(tst_WindowCommands)
#include "tst_windowcommands.moc"
