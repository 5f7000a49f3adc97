/*
 * Drives a real Application with real windows on folders of small stylesheets and checks what it
 * opens, asks, saves and remembers. A test makes windows with openWindows(), triggers one entry
 * point (openFiles, openPaths, finishLaunching, quit, a window's close or a raised signal) and
 * compares describeWindows(), the recorded alerts, the stored session and the bytes on disk. The
 * quit handler only counts, so the process outlives the quits it tests. init() and cleanup()
 * rebuild the folder and the Application around every test row, while the settings object is
 * shared by all of them.
 */
#include "ScanWaiting.h"
#include "AppFixture.h"
#include "ScratchMount.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "Application.h"
#include "InstanceChannel.h"
#include "MainWindow.h"
#include "sidebar/SidebarView.h"

#include <QEventLoop>
#include <QTemporaryFile>
#include <QThreadPool>

#include <csignal>
#include <cstring>

#include <unistd.h>

using namespace velorin;
using app::Application;
using app::MainWindow;
using test::editFirstValue;
using test::readFile;

namespace {

// One line per window, in opening order: its folder's name (or "-") and its
// selected file's name (or "-").
QStringList describeWindows(const Application &application)
{
    // A window with neither folder nor selection gives "-:-"; one showing site with b.css chosen
    // gives "site:b.css". One comparison of the list therefore checks the number of windows, their
    // order, their folders and their selections together.
    QStringList lines;
    for (const MainWindow *window : application.windows()) {
        const workspace::Workspace &workspace = *window->workspace();
        const QString folder = workspace.folderUrl() ? workspace.folderName() : QStringLiteral("-");
        const QString file = workspace.selectedFile() ? workspace.selectedFile()->name() : QStringLiteral("-");
        lines.append(folder + u':' + file);
    }
    return lines;
}

// Questions that stay up, as a modal dialog does, until endQuestion(); while
// one is up, the process is sent a signal. Installs itself for its lifetime.
class QuestionsThatWait : public platform::Alerts
{
public:
    // Takes the place of whatever Alerts object is current and does not remember it.
    explicit QuestionsThatWait(int signalNumber)
        : m_signalNumber(signalNumber)
    {
        platform::Alerts::setCurrent(this);
    }
    // Clears the current object only if it is still this one, so an Alerts installed later stays
    // in place. The one that was current before is not put back.
    ~QuestionsThatWait() override
    {
        if (platform::Alerts::current() == this)
            platform::Alerts::setCurrent(nullptr);
    }

    // A copy of every alert request in the order asked, kept for the test to read once the
    // question has gone.
    QList<platform::AlertRequest> requests;

    // Answers at once that no folder was chosen; only runAlert() waits.
    std::optional<QUrl> chooseFolder(const platform::FolderPanelRequest &) override { return std::nullopt; }
    std::optional<qsizetype> runAlert(const platform::AlertRequest &request) override
    {
        requests.append(request);
        // The nested loop keeps the caller waiting inside runAlert() while events go on being
        // delivered. m_open is set before the signal is raised, so that whatever the signal sets
        // off can find the loop. An exit() before exec() would have no effect, since exec() starts
        // afresh: the end has to come from an event that this loop delivers.
        QEventLoop open;
        m_open = &open;
        std::raise(m_signalNumber);
        open.exec();
        // Cleared before the loop goes out of scope, so that a late endQuestion() finds null and
        // not a dead object.
        m_open = nullptr;
        // No answer at all, which is different from the index of a button.
        return std::nullopt;
    }
    // Makes exec() in runAlert() return; does nothing when no question is up.
    void endQuestion()
    {
        if (m_open)
            m_open->exit();
    }

private:
    const int m_signalNumber;
    // Points at a local variable of runAlert(), so it is non-null only while that call is on the
    // stack.
    QEventLoop *m_open = nullptr; // not owned
};

// A stylesheet large enough for its saves to run on other threads.
QByteArray largeStylesheet()
{
    // Writes 60000 rules with distinct selectors, .r0 to .r59999. Each takes 24 bytes plus its
    // digits, about 1.7 MB in all. The test that uses it checks savesInBackground(), so a size
    // that no longer suffices shows as a failure there.
    QByteArray text;
    for (int i = 0; i < 60000; ++i)
        text += ".r" + QByteArray::number(i) + " {\n    color: red;\n}\n\n";
    return text;
}

} // namespace

// The application beyond one window: files and folders handed over, the
// session restored at launch, and quitting.
class tst_Application : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase() once, then init() and cleanup() around every test function, and
    // around each data row of those that have a _data() partner.
    void initTestCase();
    void init();
    void cleanup();

    void handedOverFiles_data();
    void handedOverFiles();
    void fileBeforeAnyWindowWaitsForTheFirstEmptyOne();
    void secondLaunchPathsAreResolvedInItsDirectory();
    void folderArgumentOpensInTheEmptyWindow();
    void sidebarOpensAFolderInANewWindow();
    void missingPathsAreNamedInOneAlert();
    void restore_data();
    void restore();
    void launchArgumentKeepsTheSession_data();
    void launchArgumentKeepsTheSession();
    void quitPrompt_data();
    void quitPrompt();
    void quitPromptShowsTheWindowOfTheFile();
    void closingTheLastWindowQuitsAndKeepsTheSession();
    void quitRightAfter_data();
    void quitRightAfter();
    void quitWritesTheLastSelectionToDisk();
    void quitWaitsForTheSaveUnderWay_data();
    void quitWaitsForTheSaveUnderWay();
    void signalQuitsWithoutQuestions_data();
    void signalQuitsWithoutQuestions();
    void signalCancelsTheOpenQuestion();
    void signalQuitNamesTheFilesNotWritten();

private:
    // Needs m_dir, so it works only between init() and cleanup(). path("site/a.css") is the
    // absolute path of that file in the folder of the current test.
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }
    // Opens one window per entry: "" for a window without a folder, else a
    // folder name under the temporary directory.
    void openWindows(const QStringList &folders);

    // Lives as long as the test object, so what one test stores would reach the next one; init()
    // resets the session for that reason.
    velorin::test::TemporarySettings m_settings;
    // A new folder for every test row, so a test may edit, replace or remove the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Application> m_application;
    // How often the application has asked to end since init(). Tests compare it with 0 or 1, which
    // also catches a quit reported twice.
    int m_quitRequests = 0;
};

void tst_Application::initTestCase()
{
    // Comes before any test runs, well ahead of the small disk that the last test mounts.
    test::ScratchMount::isolateMounts();
    QVERIFY(m_settings.isValid());
}

void tst_Application::init()
{
    // The stored session is reset before the Application is made, so that it starts without the
    // windows of the test before.
    test::resetSession();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The names matter to the expected results: a.css is what a window on site selects by itself,
    // so any other selection shows that a file was asked for. d.CSS, notes.txt and sub/e.css stand
    // for the extension and subfolder cases.
    QVERIFY(test::makeEntries(path(QStringLiteral("site")),
                              {QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("d.CSS"),
                               QStringLiteral("notes.txt"), QStringLiteral("sub/e.css")}));
    // Here c.css is the file selected by default and f.css the one that has to be asked for.
    QVERIFY(test::makeEntries(path(QStringLiteral("other")), {QStringLiteral("c.css"), QStringLiteral("f.css")}));
    m_application = std::make_unique<Application>();
    m_quitRequests = 0;
    // Stands in for ending the process, which would take the test run with it.
    m_application->setQuitHandler([this] { ++m_quitRequests; });
}

void tst_Application::cleanup()
{
    // The order matters: the application goes first, then whatever is still open, and the folder
    // last, so that its files exist for as long as something may use them.
    m_application.reset();
    test::closeEverything();
    m_dir.reset();
}

void tst_Application::openWindows(const QStringList &folders)
{
    // Windows open in the order of the list, which is the order in which describeWindows() reports
    // them. Calling this again adds windows to those already there.
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            m_application->openEmptyWindow();
        else
            m_application->openWindow(QUrl::fromLocalFile(path(folder)), std::nullopt);
    }
    // Waits for every window of the application, not just the new ones, because the file lists and
    // default selections that the tests rely on come from the scans. A failed check returns from
    // this helper only: the calling test is marked as failed but goes on.
    for (const MainWindow *window : m_application->windows())
        QVERIFY(test::waitForScans(*window->workspace()));
}

void tst_Application::handedOverFiles_data()
{
    // windows is the input of openWindows(), files are paths under the temporary folder, and
    // expected is in the form of describeWindows().
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");

    // The empty window comes first in the list, yet the file goes to the second one: a window that
    // shows the file's folder wins over an empty one.
    QTest::newRow("window showing the folder")
        << QStringList{QString(), QStringLiteral("site")} << QStringList{QStringLiteral("site/b.css")}
        << QStringList{QStringLiteral("-:-"), QStringLiteral("site:b.css")};
    QTest::newRow("upper-case extension accepted")
        << QStringList{QStringLiteral("site")} << QStringList{QStringLiteral("site/d.CSS")}
        << QStringList{QStringLiteral("site:d.CSS")};
    // Not even the empty window takes the folder of a file that is not a stylesheet.
    QTest::newRow("text file ignored") << QStringList{QString()} << QStringList{QStringLiteral("site/notes.txt")}
                                       << QStringList{QStringLiteral("-:-")};
    // The window on site keeps its folder and its own selection; the empty one is used before a
    // new one would be made.
    QTest::newRow("empty window") << QStringList{QStringLiteral("site"), QString()}
                                  << QStringList{QStringLiteral("other/f.css")}
                                  << QStringList{QStringLiteral("site:a.css"), QStringLiteral("other:f.css")};
    QTest::newRow("new window") << QStringList{QStringLiteral("site")} << QStringList{QStringLiteral("other/f.css")}
                                << QStringList{QStringLiteral("site:a.css"), QStringLiteral("other:f.css")};
    // The window on site is not reused, although e.css lies below its folder. What counts is the
    // folder that directly holds the file.
    QTest::newRow("subfolder is another folder")
        << QStringList{QStringLiteral("site")} << QStringList{QStringLiteral("site/sub/e.css")}
        << QStringList{QStringLiteral("site:a.css"), QStringLiteral("sub:e.css")};
    // The first goes into the empty window; the second, of the same folder,
    // is selected there at once and ends the list; the first one's
    // deferred selection comes last.
    QTest::newRow("two of one folder into the empty window")
        << QStringList{QString()} << QStringList{QStringLiteral("other/f.css"), QStringLiteral("other/c.css")}
        << QStringList{QStringLiteral("other:f.css")};
    // The list ends at the first file whose folder is shown, so other/c.css opens no window and a
    // single line is expected.
    QTest::newRow("two of a shown folder: the second is ignored")
        << QStringList{QStringLiteral("site")}
        << QStringList{QStringLiteral("site/b.css"), QStringLiteral("other/c.css")}
        << QStringList{QStringLiteral("site:b.css")};
}

void tst_Application::handedOverFiles()
{
    QFETCH(QStringList, windows);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);

    openWindows(windows);
    QList<QUrl> urls;
    for (const QString &file : files)
        urls.append(QUrl::fromLocalFile(path(file)));
    m_application->openFiles(urls);
    QTRY_COMPARE(describeWindows(*m_application), expected);
    // Deferred selections have had their time; nothing changes after them.
    for (const MainWindow *window : m_application->windows()) {
        // Lets 250 ms of events pass for every window. The workspace is the timer's context
        // object: if it were destroyed in the meantime, the timer would not fire and the wait
        // below would fail.
        bool done = false;
        QTimer::singleShot(250, window->workspace().get(), [&done] { done = true; });
        QTRY_VERIFY(done);
    }
    // The first comparison stops at the first match, so a late selection that replaces the right
    // one would only be seen here.
    QTRY_COMPARE(describeWindows(*m_application), expected);
}

void tst_Application::fileBeforeAnyWindowWaitsForTheFirstEmptyOne()
{
    // With no window to go to, only one file is kept: the later of the two replaces the earlier,
    // so other/f.css is the one pending.
    m_application->openFiles({QUrl::fromLocalFile(path(QStringLiteral("site/a.css"))),
                              QUrl::fromLocalFile(path(QStringLiteral("other/f.css")))});
    QCOMPARE(m_application->windows().size(), 0);
    QCOMPARE(m_application->pendingFileUrl(),
             std::optional<QUrl>(QUrl::fromLocalFile(path(QStringLiteral("other/f.css")))));

    // A window made for a folder leaves the file waiting.
    openWindows({QStringLiteral("site")});
    // openWindows() has waited for the scan by now, so the file was not merely slow to be taken.
    QVERIFY(m_application->pendingFileUrl());
    openWindows({QString()});
    // Taken as the empty window is made, while its folder and selection may still be loading;
    // hence the polling that follows.
    QVERIFY(!m_application->pendingFileUrl());
    QTRY_COMPARE(describeWindows(*m_application),
                 (QStringList{QStringLiteral("site:a.css"), QStringLiteral("other:f.css")}));
    // The waiting file is handed out once: the next empty window stays empty.
    openWindows({QString()});
    QTRY_COMPARE(describeWindows(*m_application).last(), QStringLiteral("-:-"));
}

void tst_Application::secondLaunchPathsAreResolvedInItsDirectory()
{
    // A socket in a folder of its own keeps the test apart from any instance the user is running.
    QTemporaryDir socketDir;
    QVERIFY(socketDir.isValid());
    const QString name = socketDir.filePath(QStringLiteral("velorin.socket"));
    app::InstanceChannel running(name);
    // The first to start on a name becomes the running instance, which is the end that receives
    // paths.
    QCOMPARE(running.start({}), app::InstanceChannel::Role::Running);
    // The same route a path takes from a second launch: the channel's signal goes straight to
    // openPaths().
    connect(&running, &app::InstanceChannel::pathsReceived, m_application.get(), &Application::openPaths);
    openWindows({QString()});

    // The later launch runs in "other" and names a file relative to it.
    const QStringList paths =
        app::InstanceChannel::absolutePaths({QStringLiteral("./f.css")}, path(QStringLiteral("other")));
    // Both ends live in this process. The polling afterwards turns the event loop, so that the
    // window can load the folder and select the file.
    QVERIFY(app::InstanceChannel::sendToRunningInstance(name, paths));
    QTRY_COMPARE(describeWindows(*m_application), QStringList{QStringLiteral("other:f.css")});
}

void tst_Application::folderArgumentOpensInTheEmptyWindow()
{
    // The folder named next goes into the second window and not into a third, and selects its own
    // first file, c.css.
    openWindows({QStringLiteral("site"), QString()});
    m_application->openPaths({path(QStringLiteral("other"))});
    QTRY_COMPARE(describeWindows(*m_application),
                 (QStringList{QStringLiteral("site:a.css"), QStringLiteral("other:c.css")}));
    // A folder that a window shows already opens nowhere else.
    m_application->openPaths({path(QStringLiteral("site"))});
    QCOMPARE(m_application->windows().size(), 2);
}

void tst_Application::sidebarOpensAFolderInANewWindow()
{
    // The sidebar's "Open Folder in New Window…" opens a window even for a
    // folder that a window shows already.
    openWindows({QStringLiteral("site"), QString()});
    // The signal is emitted directly on the first window's sidebar, which leaves out the menu and
    // the folder panel.
    auto *sidebar = m_application->windows().first()->findChild<sidebar::SidebarView *>();
    QVERIFY(sidebar);
    // Three windows are expected: the empty one is passed over too, and the new one comes last,
    // with the folder's default selection.
    Q_EMIT sidebar->openFolderInNewWindowRequested(QUrl::fromLocalFile(path(QStringLiteral("site"))));
    QTRY_COMPARE(describeWindows(*m_application),
                 (QStringList{QStringLiteral("site:a.css"), QStringLiteral("-:-"), QStringLiteral("site:a.css")}));
}

void tst_Application::missingPathsAreNamedInOneAlert()
{
    // Installed before anything can ask, so that no real dialog opens and blocks the test.
    test::ScriptedAlerts alerts;
    openWindows({QString()});
    const QString gone = path(QStringLiteral("gone"));
    const QString goneFile = path(QStringLiteral("site/gone.css"));
    // A missing folder, a folder that exists and a missing file in a folder that exists. The last
    // one must not open site just because its folder is there.
    m_application->openPaths({gone, path(QStringLiteral("other")), goneFile});
    // What exists opens; what does not is said once, naming each path.
    QTRY_COMPARE(describeWindows(*m_application), (QStringList{QStringLiteral("other:c.css")}));
    // One alert for two missing paths; both are looked for in its informative text.
    QTRY_COMPARE(alerts.alertRequests.size(), 1);
    const platform::AlertRequest &request = alerts.alertRequests.first();
    QVERIFY2(request.informativeText.contains(gone), qPrintable(request.informativeText));
    QVERIFY2(request.informativeText.contains(goneFile), qPrintable(request.informativeText));
    QCOMPARE(test::ScriptedAlerts::buttonTitles(request), QStringList{QStringLiteral("OK")});
    QCOMPARE(request.style, platform::AlertRequest::Style::Error);

    // With a single missing path the name is in the message itself, and the window count shows
    // that nothing opened.
    m_application->openPaths({gone});
    QTRY_COMPARE(alerts.alertRequests.size(), 2);
    QVERIFY2(alerts.alertRequests.last().message.contains(QStringLiteral("gone")),
             qPrintable(alerts.alertRequests.last().message));
    QCOMPARE(m_application->windows().size(), 1);
}

void tst_Application::restore_data()
{
    // An entry of saved is "folder|file", relative to the temporary folder. windows are those
    // already open when the launch finishes.
    QTest::addColumn<bool>("preference");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<QStringList>("expected");

    const QStringList both = {QStringLiteral("other|other/f.css"), QStringLiteral("site|site/b.css")};
    QTest::newRow("first into the launch window, the next in a new one")
        << true << both << QStringList{QString()}
        << QStringList{QStringLiteral("other:f.css"), QStringLiteral("site:b.css")};
    QTest::newRow("preference off") << false << both << QStringList{QString()} << QStringList{QStringLiteral("-:-")};
    // The missing entry does not use up the launch window: site, the second entry, goes into it.
    QTest::newRow("missing folder skipped")
        << true << QStringList{QStringLiteral("gone|gone/x.css"), QStringLiteral("site|site/b.css")}
        << QStringList{QString()} << QStringList{QStringLiteral("site:b.css")};
    // The open window keeps a.css although the saved entry for site names b.css: the whole entry
    // is skipped, its selection included.
    QTest::newRow("folder already open skipped")
        << true << both << QStringList{QStringLiteral("site")}
        << QStringList{QStringLiteral("site:a.css"), QStringLiteral("other:f.css")};
    // Nothing follows the bar, so no file is stored and the folder's default, c.css, is selected.
    QTest::newRow("entry without a file") << true << QStringList{QStringLiteral("other|")} << QStringList{QString()}
                                          << QStringList{QStringLiteral("other:c.css")};
}

void tst_Application::restore()
{
    QFETCH(bool, preference);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, windows);
    QFETCH(QStringList, expected);

    QList<workspace::SessionWindow> session;
    for (const QString &entry : saved) {
        // "other|" splits into "other" and an empty string, so the second part exists even when no
        // file is named.
        const QStringList parts = entry.split(u'|');
        workspace::SessionWindow window{path(parts.at(0)), {}, {}};
        if (!parts.at(1).isEmpty())
            window.selectedFile = path(parts.at(1));
        session.append(window);
    }
    // The windows of this launch first: opening a folder saves the session.
    openWindows(windows);
    // Written directly under the key the application reads, in its own encoding, so that the test
    // decides what the last run has left behind.
    platform::UserDefaults::standard().setBytes(QStringLiteral("sessionWindows"),
                                                workspace::SessionWindow::encodeList(session));
    model::AppPreferences::shared().setRestoreSession(preference);

    // Called without arguments, so the windows can only come from the saved list.
    m_application->finishLaunching();
    QTRY_COMPARE(describeWindows(*m_application), expected);
    // The restore brings no window forward: the windows it opens appear
    // without taking the focus from the one the user has.
    const QList<MainWindow *> all = m_application->windows();
    // Windows are listed in opening order, so those at or after windows.size() were made by the
    // restore. With one launch window, index 0 must not have the attribute and index 1 must.
    for (qsizetype i = 0; i < all.size(); ++i)
        QCOMPARE(all.at(i)->testAttribute(Qt::WA_ShowWithoutActivating), i >= windows.size());
}

void tst_Application::launchArgumentKeepsTheSession_data()
{
    // argument is one path under the temporary folder, handed over as if typed on the command
    // line. The argument's window comes first in expected.
    QTest::addColumn<bool>("preference");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("expected");

    const QStringList otherOnly = {QStringLiteral("other|other/f.css")};
    QTest::newRow("folder argument") << true << otherOnly << QStringLiteral("site")
                                     << QStringList{QStringLiteral("site:a.css"), QStringLiteral("other:f.css")};
    QTest::newRow("file argument") << true << otherOnly << QStringLiteral("site/b.css")
                                   << QStringList{QStringLiteral("site:b.css"), QStringLiteral("other:f.css")};
    // site appears once, with a.css: the argument's window stands, and the session entry with
    // b.css is not applied to it.
    QTest::newRow("argument that the session shows too")
        << true << QStringList{QStringLiteral("site|site/b.css"), QStringLiteral("other|other/f.css")}
        << QStringLiteral("site") << QStringList{QStringLiteral("site:a.css"), QStringLiteral("other:f.css")};
    // The saved window stays away, but the argument still opens.
    QTest::newRow("preference off") << false << otherOnly << QStringLiteral("site")
                                    << QStringList{QStringLiteral("site:a.css")};
}

void tst_Application::launchArgumentKeepsTheSession()
{
    QFETCH(bool, preference);
    QFETCH(QStringList, saved);
    QFETCH(QString, argument);
    QFETCH(QStringList, expected);

    QList<workspace::SessionWindow> session;
    for (const QString &entry : saved) {
        const QStringList parts = entry.split(u'|');
        // Every row names a file here, so unlike restore() this needs no case for an empty second
        // part.
        session.append(workspace::SessionWindow{path(parts.at(0)), path(parts.at(1)), {}});
    }
    // In place before finishLaunching(), which has to bring these windows back even though opening
    // the argument's folder saves a new session.
    platform::UserDefaults::standard().setBytes(QStringLiteral("sessionWindows"),
                                                workspace::SessionWindow::encodeList(session));
    model::AppPreferences::shared().setRestoreSession(preference);

    // As main() does: the launch window, then the launch's own arguments.
    openWindows({QString()});
    m_application->finishLaunching({path(argument)});
    QTRY_COMPARE(describeWindows(*m_application), expected);
    // The argument's window came forward; the restored ones did not.
    const QList<MainWindow *> all = m_application->windows();
    QVERIFY(!all.first()->testAttribute(Qt::WA_ShowWithoutActivating));
    // With the preference off there is one window, mid(1) is empty and the loop checks nothing.
    for (const MainWindow *restored : all.mid(1))
        QVERIFY(restored->testAttribute(Qt::WA_ShowWithoutActivating));

    // The session now holds every window, the argument's included.
    QStringList folders;
    // Takes the part before the colon: "site:a.css" gives "site" and then its absolute path, as
    // stored in the session.
    for (const QString &line : expected)
        folders.append(path(line.section(u':', 0, 0)));
    const auto savedFolders = [] {
        QStringList found;
        for (const workspace::SessionWindow &window : workspace::Workspace::readSessionWindowsList())
            found.append(window.folder);
        return found;
    };
    QTRY_COMPARE(savedFolders(), folders);
}

void tst_Application::quitPrompt_data()
{
    // written tells whether other/c.css changed on disk; the file in site/sub is the one that can
    // fail.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("failWrite");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("written");

    QTest::newRow("Save") << std::optional<QString>(QStringLiteral("Save")) << false << true << true;
    QTest::newRow("Don't Save") << std::optional<QString>(QStringLiteral("Don't Save")) << false << true << false;
    QTest::newRow("Cancel") << std::optional<QString>(QStringLiteral("Cancel")) << false << false << false;
    // One failed write is enough to stop the quit, but it does not keep the other file from being
    // written.
    QTest::newRow("Save, a write fails") << std::optional<QString>(QStringLiteral("Save")) << true << false << true;
}

void tst_Application::quitPrompt()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, failWrite);
    QFETCH(bool, quits);
    QFETCH(bool, written);

    test::ScriptedAlerts alerts;
    // With auto-save on, edits can have a save pending, which is what the last check looks at for
    // "Don't Save".
    model::AppPreferences::shared().setAutoSave(true);
    openWindows({QStringLiteral("site"), QStringLiteral("other")});
    const QList<MainWindow *> windows = m_application->windows();
    // The file lies in a subfolder, so that its folder can be replaced while the window's own
    // folder stays as it is.
    const model::CSSFilePtr inSite =
        test::fileAt(*windows.at(0)->workspace(), path(QStringLiteral("site")), QStringLiteral("sub/e.css"));
    const model::CSSFilePtr inOther = windows.at(1)->workspace()->files().first();
    editFirstValue(*inSite, QStringLiteral("lime"));
    editFirstValue(*inOther, QStringLiteral("lime"));
    // An edit is not counted as unsaved at once, so both are awaited; otherwise the question might
    // name fewer than two files.
    QTRY_VERIFY(inSite->hasUnsavedChanges() && inOther->hasUnsavedChanges());
    // A file in the folder's place: the file's folder cannot be made again.
    if (failWrite) {
        QVERIFY(QDir(path(QStringLiteral("site/sub"))).removeRecursively());
        QVERIFY(test::writeFile(path(QStringLiteral("site/sub")), "not a folder"));
    }

    // The second answer is for the alert about the failed write; the other rows never get that
    // far.
    alerts.alertAnswers = {answer, std::optional<QString>(QStringLiteral("OK"))};
    QCOMPARE(m_application->quit(), quits);
    // One question covers the files of both windows, and gives their number instead of a name.
    QCOMPARE(alerts.alertRequests.first().message, QStringLiteral("Save changes to 2 files before quitting?"));
    QCOMPARE(test::ScriptedAlerts::buttonTitles(alerts.alertRequests.first()),
             (QStringList{QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")}));
    QCOMPARE(m_quitRequests, quits ? 1 : 0);
    QCOMPARE(workspace::Workspace::isTerminating(), quits);
    // The file started as "a{color:red}", so any other content means that it was written.
    QCOMPARE(readFile(path(QStringLiteral("other/c.css"))) != "a{color:red}", written);
    if (failWrite) {
        QCOMPARE(alerts.alertRequests.size(), 2);
        QCOMPARE(alerts.alertRequests.last().message, QStringLiteral("\"e.css\" could not be saved."));
        // The edit that could not be saved stays unsaved, so it can still be saved elsewhere or
        // tried again.
        QVERIFY(inSite->hasUnsavedChanges());
    }
    // A quit called off must leave the windows as they were, not half of them closed.
    if (!quits) {
        for (MainWindow *window : windows)
            QVERIFY(window->isVisible());
    }
    // The user gave these edits up, so no auto-save may remain that would write them after all.
    if (answer == QStringLiteral("Don't Save"))
        QVERIFY(!inSite->isAutoSavePending() && !inOther->isAutoSavePending());
}

void tst_Application::quitPromptShowsTheWindowOfTheFile()
{
    test::ScriptedAlerts alerts;
    alerts.alertAnswers = {QStringLiteral("Cancel")};
    openWindows({QStringLiteral("site"), QStringLiteral("other")});
    const QList<MainWindow *> windows = m_application->windows();
    MainWindow *front = windows.at(0);
    MainWindow *behind = windows.at(1);
    editFirstValue(*behind->workspace()->files().first(), QStringLiteral("lime"));
    QTRY_VERIFY(behind->workspace()->files().first()->hasUnsavedChanges());
    // The window without edits is made active first; otherwise the last check could pass without
    // quit() having raised anything.
    front->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(front));

    // The question is about a file of the window behind: it comes forward
    // and the question stands over it.
    QVERIFY(!m_application->quit());
    QCOMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().window.data(), static_cast<QObject *>(behind));
    // Polled because the window system activates windows in its own time.
    QTRY_COMPARE(QApplication::activeWindow(), behind);
}

void tst_Application::closingTheLastWindowQuitsAndKeepsTheSession()
{
    test::ScriptedAlerts alerts;
    openWindows({QStringLiteral("site"), QStringLiteral("other")});
    const QList<MainWindow *> windows = m_application->windows();
    // f.css instead of the default c.css, so that the saved entry proves that the selection was
    // kept.
    windows.at(1)->workspace()->setSelectedFile(windows.at(1)->workspace()->files().at(1));

    // Closing one of two windows drops it from the session.
    QVERIFY(windows.at(0)->close());
    QCOMPARE(m_quitRequests, 0);
    QCOMPARE(workspace::Workspace::readSessionWindowsList().size(), 1);

    // Closing the last one quits, and the session keeps it. An unsaved file
    // is asked about once, as the window being closed.
    const model::CSSFilePtr file = windows.at(1)->workspace()->selectedFile();
    editFirstValue(*file, QStringLiteral("lime"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    // The first close is called off by Cancel and the second goes through with Don't Save.
    alerts.alertAnswers = {QStringLiteral("Cancel"), QStringLiteral("Don't Save")};
    QVERIFY(!windows.at(1)->close());
    // The wording is that of closing a window and not of quitting, although this close leads to
    // the quit.
    QCOMPARE(alerts.alertRequests.last().message, QStringLiteral("Save changes to \"f.css\" before closing?"));
    QVERIFY(windows.at(1)->isVisible());
    QVERIFY(windows.at(1)->close());
    // Two closes, two questions: the quit that follows the second close does not ask about the
    // file again.
    QCOMPARE(alerts.alertRequests.size(), 2);
    QCOMPARE(m_quitRequests, 1);
    QVERIFY(workspace::Workspace::isTerminating());
    // The last window stays in the session, where the first one closed was taken out.
    const QList<workspace::SessionWindow> session = workspace::Workspace::readSessionWindowsList();
    QCOMPARE(session.size(), 1);
    QCOMPARE(session.first().folder, path(QStringLiteral("other")));
    QCOMPARE(session.first().selectedFile, std::optional<QString>(path(QStringLiteral("other/f.css"))));
    // On disk already, for the next launch.
    QCOMPARE(test::sessionWindowsOnDisk(m_dir->path()), std::optional<QList<workspace::SessionWindow>>(session));
}

void tst_Application::quitRightAfter_data()
{
    // The rows come from a shared helper and must supply the columns actions and asked.
    test::addRightAfterRows();
}

void tst_Application::quitRightAfter()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, asked);
    test::ScriptedAlerts alerts;
    openWindows({QStringLiteral("site"), QStringLiteral("other")});
    const model::CSSFilePtr file = m_application->windows().at(1)->workspace()->files().first();
    // No wait between the actions and quit(): the answer must be right even if the edit has not
    // yet been taken note of.
    test::doActions(*file, actions);

    // Cancel makes the result of quit() tell whether the question came: asked gives false, not
    // asked gives true.
    alerts.alertAnswers = {QStringLiteral("Cancel")};
    QCOMPARE(m_application->quit(), !asked);

    QCOMPARE(alerts.alertRequests.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(alerts.alertRequests.first().message, QStringLiteral("Save changes to \"c.css\" before quitting?"));
        QVERIFY(file->hasUnsavedChanges());
        QCOMPARE(m_quitRequests, 0);
    } else {
        QCOMPARE(m_quitRequests, 1);
    }
    // Nothing but the save asked for has written the file.
    const QByteArray onDisk = readFile(path(QStringLiteral("other/c.css")));
    // After a save the new value must have reached the disk by the time quit() returns; in every
    // other row the file holds its first text.
    if (actions.contains(QStringLiteral("save")))
        QVERIFY(onDisk.contains("lime"));
    else
        QCOMPARE(onDisk, QByteArray("a{color:red}"));
}

void tst_Application::quitWritesTheLastSelectionToDisk()
{
    test::ScriptedAlerts alerts;
    openWindows({QStringLiteral("site"), QStringLiteral("other")});
    const workspace::WorkspacePtr workspace = m_application->windows().at(0)->workspace();
    const QList<model::CSSFilePtr> files = workspace->files();
    // Writes out what opening the windows left to be saved, so that the count taken next changes
    // only through what follows.
    workspace::Workspace::flushSession();
    const int writes = platform::UserDefaults::standard().fileWriteCount();

    // Clicking through the files and their rules, faster than the session
    // is written.
    for (int round = 0; round < 20; ++round) {
        const model::CSSFilePtr &file = files.at(round % files.size());
        workspace->setSelectedFile(file);
        // The one rule in these files has the selector "a", which is the name looked for on disk
        // at the end.
        workspace->setSelectedRuleset(file->rulesets().first());
    }
    // Asked of the workspace instead of worked out from the rounds, so the test does not depend on
    // how many files the folder lists.
    const model::CSSFilePtr last = workspace->selectedFile();
    // Twenty selections and no write: they are held back. This also makes sure that what is found
    // on disk later was put there by quit().
    QCOMPARE(platform::UserDefaults::standard().fileWriteCount(), writes);

    QVERIFY(m_application->quit());

    const std::optional<QList<workspace::SessionWindow>> session = test::sessionWindowsOnDisk(m_dir->path());
    QVERIFY(session);
    // Both windows are in the session; site was opened first, so its entry is the first.
    QCOMPARE(session->size(), 2);
    QCOMPARE(session->first().folder, path(QStringLiteral("site")));
    QCOMPARE(session->first().selectedFile, std::optional<QString>(last->url().toLocalFile()));
    QCOMPARE(session->first().selectedRuleset, std::optional<QString>(QStringLiteral("a")));
    const std::unique_ptr<platform::UserDefaults> onDisk = test::settingsOnDisk(m_dir->path());
    QVERIFY(onDisk);
    // The last selection is kept under keys of its own besides the session list, and both must be
    // up to date.
    QCOMPARE(onDisk->string(u"lastSelectedFilePath"), std::optional<QString>(last->url().toLocalFile()));
    QCOMPARE(onDisk->string(u"lastSelectedRulesetSelector"), std::optional<QString>(QStringLiteral("a")));
}

void tst_Application::quitWaitsForTheSaveUnderWay_data()
{
    // An empty question means that none may be asked. workerDone lets the thread pool finish
    // before the second command.
    QTest::addColumn<bool>("closeWindow"); // else quit
    QTest::addColumn<bool>("workerDone");
    QTest::addColumn<bool>("smallFileEdited");
    QTest::addColumn<QString>("question");

    QTest::newRow("read on the worker") << false << false << false << QString();
    QTest::newRow("read, its end not taken yet") << false << true << false << QString();
    QTest::newRow("and a small file") << false << false << true
                                      << QStringLiteral("Save changes to \"c.css\" before quitting?");
    QTest::newRow("closing one of two windows") << true << false << false << QString();
}

// Ctrl+Q (or closing a window) while Ctrl+S saves a large file on other
// threads: the question comes once the save has ended, about what it left
// unsaved, if anything. Each step of such a save ends on the main thread, so
// without a turn of the event loop between the two commands the save is
// under way when the question would be asked.
void tst_Application::quitWaitsForTheSaveUnderWay()
{
    QFETCH(bool, closeWindow);
    QFETCH(bool, workerDone);
    QFETCH(bool, smallFileEdited);
    QFETCH(QString, question);

    test::ScriptedAlerts alerts;
    const QString large = path(QStringLiteral("big/large.css"));
    QVERIFY(test::writeFile(large, largeStylesheet()));
    QVERIFY(test::writeFile(path(QStringLiteral("big/c.css")), "a{color:red}"));
    // A second window keeps the application running when the first is closed, so that this row
    // tests closing and not quitting.
    openWindows(closeWindow ? QStringList{QStringLiteral("big"), QStringLiteral("other")}
                            : QStringList{QStringLiteral("big")});
    // Turns null when the window is deleted, which the closing row waits for at the end.
    const QPointer<MainWindow> window = m_application->windows().first();
    const workspace::WorkspacePtr workspace = window->workspace();
    const model::CSSFilePtr file = test::fileAt(*workspace, path(QStringLiteral("big")), QStringLiteral("large.css"));
    const model::CSSFilePtr small = test::fileAt(*workspace, path(QStringLiteral("big")), QStringLiteral("c.css"));
    // Without this the rest would also pass with a save that is over before Ctrl+S returns, and
    // would test nothing.
    QVERIFY(file->savesInBackground());
    // Ctrl+S must reach the large file, so it is the one selected.
    workspace->setSelectedFile(file);
    editFirstValue(*file, QStringLiteral("lime"));
    if (smallFileEdited)
        editFirstValue(*small, QStringLiteral("navy"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    QTRY_COMPARE(small->hasUnsavedChanges(), smallFileEdited);
    // Touched by another program, the text the same: only reading it tells,
    // which the save does on another thread before it writes.
    QFile touched(large);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    touched.close();
    // Keyboard shortcuts act in the active window only.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    alerts.alertAnswers = {QStringLiteral("Cancel")};
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    // The worker's part is over, but its result waits for the main thread, and no event has been
    // handled since.
    if (workerDone)
        QThreadPool::globalInstance()->waitForDone();
    // Holds in every row and shows that the save really is still under way when the next command
    // comes.
    QVERIFY(file->hasUnsavedChanges());
    if (closeWindow)
        QVERIFY(window->close());
    else
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);

    // Checked without polling: the close or quit must have waited for the save before it returned.
    QCOMPARE(alerts.alertRequests.size(), question.isEmpty() ? 0 : 1);
    if (!question.isEmpty())
        QCOMPARE(alerts.alertRequests.first().message, question);
    QVERIFY(!file->hasUnsavedChanges());
    // The whole text has to be on disk, not just a part of it, once the command is through.
    QCOMPARE(test::readFile(large), file->generateCSS().toUtf8());
    QVERIFY(test::readFile(large).contains("lime"));
    QCOMPARE(small->hasUnsavedChanges(), smallFileEdited);
    // Only the rows that quit without a question count one request. In the row with the small file
    // the question is answered with Cancel.
    QCOMPARE(m_quitRequests, question.isEmpty() && !closeWindow ? 1 : 0);
    if (closeWindow)
        QTRY_VERIFY(!window);
}

void tst_Application::signalQuitsWithoutQuestions_data()
{
    // changedOnDisk puts another text into the file after the window has read it.
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<bool>("changedOnDisk");
    QTest::addColumn<QByteArray>("expected"); // "edit": the edited text

    QTest::newRow("SIGTERM, auto-save on") << SIGTERM << true << false << QByteArray("edit");
    // With auto-save off nobody has agreed to the edit, so the file keeps its text and the edit is
    // dropped.
    QTest::newRow("SIGTERM, auto-save off") << SIGTERM << false << false << QByteArray("a{color:red}");
    QTest::newRow("SIGHUP, auto-save on") << SIGHUP << true << false << QByteArray("edit");
    QTest::newRow("SIGINT, auto-save off") << SIGINT << false << false << QByteArray("a{color:red}");
    // The edit would replace text that the application has not seen, so the other program's
    // version stays.
    QTest::newRow("auto-save on, another program's change kept")
        << SIGTERM << true << true << QByteArray("b{color:tan}");
}

// The process is told to end (logout, shutdown, kill): it quits as Quit does
// but asks nothing; the last choice of file reaches the settings file, and
// the edits are written as auto-save would write them.
void tst_Application::signalQuitsWithoutQuestions()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, autoSave);
    QFETCH(bool, changedOnDisk);
    QFETCH(QByteArray, expected);

    test::ScriptedAlerts alerts;
    model::AppPreferences::shared().setAutoSave(autoSave);
    // Must come before the signal is raised: the default action of SIGTERM, SIGHUP and SIGINT is
    // to end the process, here the test run.
    m_application->listenForTerminationSignals();
    openWindows({QStringLiteral("other")});
    const workspace::WorkspacePtr workspace = m_application->windows().first()->workspace();
    // Brings the first selection, c.css, to disk, so that finding f.css there later can only be
    // the work of the quit.
    workspace::Workspace::flushSession();
    const std::optional<QList<workspace::SessionWindow>> before = test::sessionWindowsOnDisk(m_dir->path());
    QVERIFY(before && before->size() == 1);
    QCOMPARE(before->first().selectedFile, std::optional<QString>(path(QStringLiteral("other/c.css"))));

    // Another file chosen and edited, the signal right after.
    const model::CSSFilePtr file = workspace->files().at(1);
    workspace->setSelectedFile(file);
    // There is no wait for the unsaved state here: the signal has to cope with an edit made just
    // before it.
    editFirstValue(*file, QStringLiteral("lime"));
    const QString onDisk = path(QStringLiteral("other/f.css"));
    if (changedOnDisk)
        QVERIFY(test::writeFile(onDisk, "b{color:tan}"));
    QCOMPARE(std::raise(signalNumber), 0);
    // raise() only delivers the signal; the quit itself is awaited while the event loop turns.
    QTRY_COMPARE(m_quitRequests, 1);

    QCOMPARE(alerts.alertRequests.size(), 0);
    QVERIFY(workspace::Workspace::isTerminating());
    const std::optional<QList<workspace::SessionWindow>> session = test::sessionWindowsOnDisk(m_dir->path());
    QVERIFY(session && session->size() == 1);
    QCOMPARE(session->first().selectedFile, std::optional<QString>(onDisk));
    const std::unique_ptr<platform::UserDefaults> settings = test::settingsOnDisk(m_dir->path());
    QVERIFY(settings);
    QCOMPARE(settings->string(u"lastSelectedFilePath"), std::optional<QString>(onDisk));
    // "edit" stands for the text the model generates, which is only known once the edit is made;
    // other values are compared as they are.
    QCOMPARE(test::readFile(onDisk), expected == "edit" ? file->generateCSS().toUtf8() : expected);
    // Makes sure that the generated text holds the new value, since the comparison above would
    // also match a model that lost the edit.
    if (expected == "edit")
        QVERIFY(test::readFile(onDisk).contains("lime"));
}

// A signal while the quit question is up: the question goes, nothing is
// written that the user did not save, and the program ends.
void tst_Application::signalCancelsTheOpenQuestion()
{
    openWindows({QStringLiteral("other")});
    const model::CSSFilePtr file = m_application->windows().first()->workspace()->files().first();
    editFirstValue(*file, QStringLiteral("lime"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    m_application->listenForTerminationSignals();
    // Raises SIGTERM from within the question, so the second quit starts while the first is still
    // waiting for its answer.
    QuestionsThatWait asking(SIGTERM);
    // Replaces the counting handler from init(). It also ends the question; without that, the
    // nested loop in runAlert() would run on and quit() would never return.
    m_application->setQuitHandler([this, &asking] {
        ++m_quitRequests;
        asking.endQuestion();
    });

    // quit() asks, the signal arrives, its own quit calls the handler and the question ends
    // without an answer. The outer call still reports true, because the application is ending.
    QVERIFY(m_application->quit());

    QCOMPARE(asking.requests.size(), 1);
    QCOMPARE(asking.requests.first().message, QStringLiteral("Save changes to \"c.css\" before quitting?"));
    // Two quits overlapped, but the handler was called once.
    QCOMPARE(m_quitRequests, 1);
    QVERIFY(workspace::Workspace::isTerminating());
    QCOMPARE(test::readFile(path(QStringLiteral("other/c.css"))), QByteArray("a{color:red}"));
}

namespace {

// What the process writes to its standard error while it lives, read from
// a file put in its place.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        // Text buffered before this point belongs to the real standard error and is sent there
        // first.
        std::fflush(stderr);
        // A second descriptor for the real standard error, kept so that restore() can put it back.
        // If either this or the file fails, nothing is redirected.
        m_saved = ::dup(STDERR_FILENO);
        if (m_file.open() && m_saved >= 0)
            ::dup2(m_file.handle(), STDERR_FILENO);
    }
    // Runs before the members are destroyed, so standard error no longer points at the file when
    // that is closed and removed.
    ~StandardErrorCapture() { restore(); }
    // Ends the capture: what is written after this call goes to the real standard error again.
    QString text()
    {
        restore();
        // The redirected descriptor shares its position with the file's own, which therefore
        // stands at the end of what was written.
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    void restore()
    {
        // -1 means that there is nothing to put back, so the call from the destructor does nothing
        // after text().
        if (m_saved < 0)
            return;
        // Pushes what is still buffered into the file while the descriptor points there; later it
        // would come out on the real standard error.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// Ended by a signal with auto-save on and the disk full: what could not be
// written is named on standard error with the reason, and the file on disk
// is the one it was.
void tst_Application::signalQuitNamesTheFilesNotWritten()
{
    // A file system of 256 KiB, small enough to be filled for real, so the write fails with the
    // system's own error.
    test::ScratchMount disk(256 * 1024);
    // Where such a disk cannot be mounted, the test is skipped with the reason and does not fail.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString root = disk.filePath(QStringLiteral("site"));
    QVERIFY(test::makeEntries(root, {QStringLiteral("a.css"), QStringLiteral("b.css")}));
    test::ScriptedAlerts alerts;
    model::AppPreferences::shared().setAutoSave(true);
    m_application->listenForTerminationSignals();
    MainWindow *window = m_application->openWindow(QUrl::fromLocalFile(root), std::nullopt);
    QVERIFY(test::waitForScans(*window->workspace()));
    const workspace::WorkspacePtr workspace = window->workspace();
    const model::CSSFilePtr a = workspace->files().at(0);
    const model::CSSFilePtr b = workspace->files().at(1);
    editFirstValue(*b, QStringLiteral("lime"));
    QTRY_VERIFY(b->hasUnsavedChanges());
    // Filled only after the folder has been made, scanned and edited, so that saving is the step
    // that meets the full disk.
    QVERIFY(disk.fill());

    // Starts right before the signal and ends with text(), so messages of the checks that follow
    // are seen as usual.
    StandardErrorCapture standardError;
    QCOMPARE(std::raise(SIGTERM), 0);
    QTRY_COMPARE(m_quitRequests, 1);
    const QString said = standardError.text();

    QCOMPARE(alerts.alertRequests.size(), 0);
    const QString bPath = QDir(root).filePath(QStringLiteral("b.css"));
    // The reason is built from ENOSPC with strerror(), since its wording depends on the system and
    // its language.
    QVERIFY2(said.contains(QStringLiteral("Velorin: the changes to %1 could not be saved: %2")
                               .arg(bPath, QString::fromLocal8Bit(std::strerror(ENOSPC)))),
             qPrintable(said));
    // a.css was not edited, so it must not be reported as lost.
    QVERIFY2(!said.contains(QStringLiteral("a.css")), qPrintable(said));
    QCOMPARE(test::readFile(bPath), QByteArray("a{color:red}"));
    // The failed write must not mark the edit as saved, even though the application has quit.
    QVERIFY(b->hasUnsavedChanges());
    QVERIFY(!a->hasUnsavedChanges());
}

// Makes a main() with a QApplication, which the windows need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_Application)
#include "tst_application.moc"
