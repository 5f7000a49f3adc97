/*
 * Closes, opens and edits real main windows over a folder of three small stylesheets and checks
 * what the user, the disk and the session list see. Before each test a new temporary directory is
 * filled, and afterwards the windows are closed before it is removed. The table-driven tests fetch
 * their rows from the functions ending in _data. In the closing tests that expect a prompt, the
 * scripted answers must be set before close(), because the prompt is raised and answered inside
 * that call. Work that the application finishes in a later event loop turn is waited for with the
 * QTRY macros.
 */
#include "AppFixture.h"
#include "ScannedWindow.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "MainWindow.h"

#include <QToolBar>

using namespace velorin;
using app::MainWindow;
using test::editFirstValue;
using test::fileAt;
using test::readFile;
using test::writeFile;
using velorin::test::showWindowOn;

// Closing one window of several: the prompt about its unsaved files and
// what each answer does.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void closePrompt_data();
    void closePrompt();
    void dontSaveStopsPendingAutoSaves();
    void closeRightAfter_data();
    void closeRightAfter();
    void closingLeavesTheRegistryAndTheSession();
    void opensAtItsSizes_data();
    void opensAtItsSizes();
    void editedMarkFollowsEveryFile_data();
    void editedMarkFollowsEveryFile();

private:
    // Makes an absolute path inside the current test's directory. It dereferences m_dir, so it may
    // be called between init() and cleanup() but not from initTestCase() or a _data function.
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }

    // Lives as long as the test object and so covers the whole run, while m_dir is replaced for
    // each test.
    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_MainWindow::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs without valid
    // temporary settings.
    QVERIFY(m_settings.isValid());
}

void tst_MainWindow::init()
{
    test::resetSession();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(test::makeEntries(path(QStringLiteral("site")),
                              {QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("sub/c.css")}));
}

void tst_MainWindow::cleanup()
{
    // The windows have to go first: resetting m_dir deletes the folder from disk, and an open
    // window would still be working on it.
    test::closeEverything();
    m_dir.reset();
}

void tst_MainWindow::closePrompt_data()
{
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<bool>("removeSubfolder");
    // An empty optional means that no button is chosen: the alert is dismissed, or, in the clean
    // row, none is expected at all.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("closed");
    // The files whose text on disk must have changed once close() returns. The report column is
    // the message of a second alert, and is empty where none may follow.
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("report");

    const QStringList one = {QStringLiteral("a.css")};
    const QStringList three = {QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("sub/c.css")};
    const QString oneMessage = QStringLiteral("Save changes to \"a.css\" before closing?");
    const QString threeMessage = QStringLiteral("Save changes to 3 files before closing?");
    // Qt Test wants a row's value to have exactly the type of its column, so the title is wrapped
    // in the optional here instead of being streamed as a plain string.
    const auto answer = [](const char *title) { return std::optional<QString>(QString::fromUtf8(title)); };

    QTest::newRow("clean") << QStringList() << false << std::optional<QString>() << QString() << true << QStringList()
                           << QString();
    QTest::newRow("one file, Save") << one << false << answer("Save") << oneMessage << true << one << QString();
    QTest::newRow("one file, Don't Save")
        << one << false << answer("Don't Save") << oneMessage << true << QStringList() << QString();
    QTest::newRow("one file, Cancel") << one << false << answer("Cancel") << oneMessage << false << QStringList()
                                      << QString();
    // Dismissing the prompt must count as Cancel: the window stays and nothing is written.
    QTest::newRow("one file, dismissed") << one << false << std::optional<QString>() << oneMessage << false
                                         << QStringList() << QString();
    QTest::newRow("three files, Save") << three << false << answer("Save") << threeMessage << true << three
                                       << QString();
    QTest::newRow("three files, Don't Save")
        << three << false << answer("Don't Save") << threeMessage << true << QStringList() << QString();
    QTest::newRow("three files, Cancel") << three << false << answer("Cancel") << threeMessage << false << QStringList()
                                         << QString();
    // The file whose folder is now a file cannot be written: the window stays
    // open with its edits, the others are written, and the user is told.
    QTest::newRow("failed write, Save") << three << true << answer("Save") << threeMessage << false
                                        << QStringList{QStringLiteral("a.css"), QStringLiteral("b.css")}
                                        << QStringLiteral("\"c.css\" could not be saved.");
}

void tst_MainWindow::closePrompt()
{
    QFETCH(QStringList, edited);
    QFETCH(bool, removeSubfolder);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, message);
    QFETCH(bool, closed);
    QFETCH(QStringList, written);
    QFETCH(QString, report);

    // Answers the alerts in place of a user. It has to exist before close() is called, or the
    // prompt would wait for a real click.
    test::ScriptedAlerts alerts;
    // Another window, so that closing this one is not quitting.
    MainWindow other;
    other.show();
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    // Held apart from the window, because the registry is asked about this workspace after the
    // window has closed.
    const workspace::WorkspacePtr workspace = window->workspace();
    const QString root = path(QStringLiteral("site"));
    for (const QString &relative : edited) {
        const model::CSSFilePtr file = fileAt(*workspace, root, relative);
        QVERIFY(file);
        editFirstValue(*file, QStringLiteral("lime"));
        // The edit is counted as unsaved a little later, so the close waits for that.
        // closeRightAfter() covers closing without this wait.
        QTRY_VERIFY(file->hasUnsavedChanges());
    }
    // A file in the folder's place: the file's folder cannot be made again.
    if (removeSubfolder) {
        QVERIFY(QDir(path(QStringLiteral("site/sub"))).removeRecursively());
        QVERIFY(writeFile(path(QStringLiteral("site/sub")), "not a folder"));
    }

    // The second answer is for the report of a failed write. The other rows raise one alert at
    // most and leave it unused.
    alerts.alertAnswers = {answer, std::optional<QString>(QStringLiteral("OK"))};
    // close() returns false when the window refuses to close, so this one comparison covers both
    // the accepted and the refused rows.
    QCOMPARE(window->close(), closed);

    if (message.isEmpty()) {
        QVERIFY(alerts.alertRequests.isEmpty());
    } else {
        QVERIFY(!alerts.alertRequests.isEmpty());
        const platform::AlertRequest &prompt = alerts.alertRequests.first();
        QCOMPARE(prompt.message, message);
        QCOMPARE(prompt.informativeText, QStringLiteral("Your changes will be lost if you don't save."));
        QCOMPARE(prompt.style, platform::AlertRequest::Style::Warning);
        QCOMPARE(test::ScriptedAlerts::buttonTitles(prompt),
                 (QStringList{QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")}));
    }
    // One alert for the prompt and one for the report: the clean row gives 0 + 0, a plain Save 1 +
    // 0, and the failed write 1 + 1 = 2.
    QCOMPARE(alerts.alertRequests.size(), (message.isEmpty() ? 0 : 1) + (report.isEmpty() ? 0 : 1));
    if (!report.isEmpty()) {
        QCOMPARE(alerts.alertRequests.last().message, report);
        QVERIFY(alerts.alertRequests.last().informativeText.contains(QStringLiteral("c.css: ")));
    }

    QCOMPARE(window->isVisible(), !closed);
    QCOMPARE(workspace::WorkspaceRegistry::shared().all().contains(workspace), !closed);
    for (const QString &relative : {QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("sub/c.css")}) {
        // In the failed-write row "sub" is now a plain file, so there is no sub/c.css to read. It
        // is the one name in the list that starts with an s.
        if (removeSubfolder && relative.startsWith(u's'))
            continue;
        const bool expectWritten = written.contains(relative);
        // Each file starts as a{color:red}, so any difference means it was written. After Save
        // with one edited file, a.css must differ while b.css and sub/c.css must not.
        QCOMPARE(readFile(QDir(root).filePath(relative)) != "a{color:red}", expectWritten);
    }
    // Refused closes keep every edit that was not written; the written
    // files turn clean a turn later.
    if (!closed) {
        // In the failed-write row a.css and b.css are skipped here, which leaves sub/c.css to be
        // still unsaved. After Cancel nothing was written, so each edited file is checked.
        for (const QString &relative : edited) {
            if (!written.contains(relative))
                QVERIFY(fileAt(*workspace, root, relative)->hasUnsavedChanges());
        }
        for (const QString &relative : written)
            QTRY_VERIFY(!fileAt(*workspace, root, relative)->hasUnsavedChanges());
    }
}

void tst_MainWindow::dontSaveStopsPendingAutoSaves()
{
    test::ScriptedAlerts alerts;
    // Turned on before the edit, so that the edit itself leaves an auto-save pending.
    model::AppPreferences::shared().setAutoSave(true);
    MainWindow other;
    other.show();
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    // Kept past the close, since the file itself is asked afterwards whether a save is still
    // pending.
    const model::CSSFilePtr file = window->workspace()->files().first();
    editFirstValue(*file, QStringLiteral("lime"));
    QTRY_VERIFY(file->isAutoSavePending());

    alerts.alertAnswers = {QStringLiteral("Don't Save")};
    QVERIFY(window->close());
    QVERIFY(!file->isAutoSavePending());
    // An edit still queued cannot start another one.
    file->markChanged();
    // Gives work queued by markChanged() its chance to run. Without this turn the next check would
    // pass before anything could have started a save.
    QVERIFY(test::letOneTurnPass());
    QVERIFY(!file->isAutoSavePending());
    QCOMPARE(readFile(path(QStringLiteral("site/a.css"))), QByteArray("a{color:red}"));
}

void tst_MainWindow::closeRightAfter_data()
{
    // The shared rows supply the two columns fetched by closeRightAfter(): the actions to perform,
    // and whether the close must then ask.
    test::addRightAfterRows();
}

void tst_MainWindow::closeRightAfter()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, asked);
    test::ScriptedAlerts alerts;
    MainWindow other;
    other.show();
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    const model::CSSFilePtr file = fileAt(*window->workspace(), path(QStringLiteral("site")), QStringLiteral("b.css"));
    // Nothing is waited for between these actions and close(), so the close must judge the file
    // correctly even if its unsaved state is still about to change.
    test::doActions(*file, actions);

    alerts.alertAnswers = {QStringLiteral("Cancel")};
    // With Cancel as the answer, the result shows whether a prompt came up: a close that asks is
    // refused, and one that does not ask goes through.
    QCOMPARE(window->close(), !asked);

    QCOMPARE(alerts.alertRequests.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(alerts.alertRequests.first().message, QStringLiteral("Save changes to \"b.css\" before closing?"));
        QVERIFY(window->isVisible());
        QVERIFY(file->hasUnsavedChanges());
    }
}

void tst_MainWindow::closingLeavesTheRegistryAndTheSession()
{
    MainWindow other;
    other.show();
    MainWindow *first = showWindowOn(path(QStringLiteral("site")));
    QVERIFY(test::makeEntries(path(QStringLiteral("two")), {QStringLiteral("x.css")}));
    showWindowOn(path(QStringLiteral("two")));
    workspace::Workspace::writeSessionWindowsListNow();
    // Three windows are open, but the one without a folder is not listed, which leaves "site" and
    // "two".
    QCOMPARE(workspace::Workspace::readSessionWindowsList().size(), 2);

    QVERIFY(first->close());
    // No write is requested after the close, so closing must itself bring the list up to date.
    const QList<workspace::SessionWindow> session = workspace::Workspace::readSessionWindowsList();
    QCOMPARE(session.size(), 1);
    QCOMPARE(session.first().folder, path(QStringLiteral("two")));
}

void tst_MainWindow::opensAtItsSizes_data()
{
    QTest::addColumn<QString>("folder");
    // A folder opened once the window is up, which makes the tool bar appear late. Empty means
    // that nothing more is opened.
    QTest::addColumn<QString>("openedLater");

    QTest::newRow("welcome screen") << QString() << QString();
    QTest::newRow("folder, with the tool bar") << QStringLiteral("site") << QString();
    QTest::newRow("folder opened after showing") << QString() << QStringLiteral("site");
    QTest::newRow("folder without stylesheets") << QStringLiteral("empty") << QString();
}

void tst_MainWindow::opensAtItsSizes()
{
    QFETCH(QString, folder);
    QFETCH(QString, openedLater);

    QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
    app::WindowConfig config;
    if (!folder.isEmpty())
        config.folderUrlPath = path(folder);
    MainWindow window(config);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(test::waitForScans(*window.workspace()));
    QWidget *content = window.centralWidget();
    // The content area, below the menu bar and any tool bar, not the window.
    QCOMPARE(content->size(), QSize(1280, 800));
    if (!openedLater.isEmpty()) {
        window.workspace()->openFolder(QUrl::fromLocalFile(path(openedLater)));
        QVERIFY(velorin::test::waitForScans(*window.workspace()));
        QVERIFY(!window.findChild<QToolBar *>()->isHidden());
        // The content keeps its size although the tool bar now takes room above it, so the window
        // must have grown by that much. The new layout may come a turn later, hence the wait.
        QTRY_COMPARE(content->size(), QSize(1280, 800));
    }

    // The whole window, menu bar and tool bar included, can be made as
    // small as 900 × 600.
    window.resize(1, 1);
    // Qt holds a resize to the window's minimum, so asking for 1 × 1 reveals the minimum itself.
    QTRY_COMPARE(window.size(), QSize(900, 600));
}

void tst_MainWindow::editedMarkFollowsEveryFile_data()
{
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<QString>("action");
    // True where another edited file remains: with a.css and b.css edited, reverting b.css leaves
    // a.css unsaved.
    QTest::addColumn<bool>("markStays");

    const QStringList unselected = {QStringLiteral("b.css")};
    const QStringList both = {QStringLiteral("a.css"), QStringLiteral("b.css")};
    QTest::newRow("Save All") << unselected << QStringLiteral("save all") << false;
    QTest::newRow("revert of a file not selected") << unselected << QStringLiteral("revert b") << false;
    QTest::newRow("auto-save of a file not selected") << unselected << QStringLiteral("auto-save") << false;
    QTest::newRow("revert of one of two edited files") << both << QStringLiteral("revert b") << true;
}

void tst_MainWindow::editedMarkFollowsEveryFile()
{
    QFETCH(QStringList, edited);
    QFETCH(QString, action);
    QFETCH(bool, markStays);

    if (action == u"auto-save")
        model::AppPreferences::shared().setAutoSave(true);
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    const workspace::WorkspacePtr workspace = window->workspace();
    const QString root = path(QStringLiteral("site"));
    // The rows that edit b.css alone rely on a.css being the selected file, since they test
    // changes outside the selection.
    QCOMPARE(workspace->selectedFile()->name(), QStringLiteral("a.css"));
    QVERIFY(!window->isWindowModified());

    for (const QString &relative : edited)
        editFirstValue(*fileAt(*workspace, root, relative), QStringLiteral("lime"));
    QTRY_VERIFY(window->isWindowModified());

    const model::CSSFilePtr b = fileAt(*workspace, root, QStringLiteral("b.css"));
    if (action == u"save all")
        QVERIFY(workspace->saveAllFiles().isEmpty());
    else if (action == u"revert b")
        b->revert();
    // An auto-save runs by itself.
    QTRY_VERIFY(!b->hasUnsavedChanges());
    // A mark that must stay is checked after a further turn, so that a late update clearing it
    // would be noticed. One that must go can simply be waited for.
    if (markStays) {
        QVERIFY(test::letOneTurnPass());
        QVERIFY(window->isWindowModified());
    } else {
        QTRY_VERIFY(!window->isWindowModified());
    }
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
