/*
 * Each test starts a helper process on a fresh temporary folder, ends it with a signal and then
 * compares the settings file and stylesheets it left behind. init() has to run first, since the
 * helper's arguments, its environment and savedFile() take their paths from m_dir. The helper
 * reports over standard output, and its lines gather in m_lines, where the tests wait for the one
 * they need. One test also runs the program itself in the same environment, to hand a file to the
 * running helper.
 */
#include "FolderFixture.h"

#include "platform/UserDefaults.h"
#include "workspace/SessionWindow.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <signal.h>

using namespace velorin;
using test::readFile;

// The program ended by a signal, as a logout, a shutdown or `kill` end it,
// right after the user chose a file or edited one: a real process, whose
// settings file and stylesheets on disk tell what the next launch finds.
class tst_SignalQuit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void chosenFileIsInTheNextSession_data();
    void chosenFileIsInTheNextSession();
    void handedOverFileIsInTheNextSession();
    void editsAreWrittenAsAutoSaveWould_data();
    void editsAreWrittenAsAutoSaveWould();

private:
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }
    QString settingsFile() const { return path(QStringLiteral("settings.conf")); }
    // Runs the helper on the folder "site" with arguments, until it is ready.
    bool startHelper(const QStringList &arguments);
    // The lines the helper has printed so far, read from it.
    QStringList helperLines();
    // Sends signalNumber to the helper and waits for it to end as a quit
    // ends it: on its own, with status 0.
    void endHelper(int signalNumber);
    // What the next launch reads of the session.
    std::optional<QString> savedFile() const;
    QProcessEnvironment environment() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir and so destroyed before it: the process goes before the folder it works
    // in.
    std::unique_ptr<QProcess> m_helper;
    // Reading a line takes it out of the process's buffer, so the lines are kept here and can be
    // searched again on each poll.
    QStringList m_lines;
};

void tst_SignalQuit::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(test::makeEntries(path(QStringLiteral("site")), {QStringLiteral("a.css"), QStringLiteral("b.css")}));
    QVERIFY(QDir().mkpath(path(QStringLiteral("run"))));
    // A runtime folder has to belong to its user alone (mode 0700), while mkpath() leaves the mode
    // to the umask.
    QVERIFY(QFile::setPermissions(path(QStringLiteral("run")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // One object runs all tests and rows. A "ready" left from the previous helper would end the
    // wait in startHelper() before the new one is up.
    m_lines.clear();
}

void tst_SignalQuit::cleanup()
{
    // Still running only if a test failed before the signal ended the helper. It is killed and
    // waited for, so that nothing writes to the folder while it is removed.
    if (m_helper && m_helper->state() != QProcess::NotRunning) {
        m_helper->kill();
        m_helper->waitForFinished();
    }
    m_helper.reset();
    m_dir.reset();
}

QProcessEnvironment tst_SignalQuit::environment() const
{
    // Nothing of the user's: settings, runtime folder and display are the
    // test's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), m_dir->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

bool tst_SignalQuit::startHelper(const QStringList &arguments)
{
    m_helper = std::make_unique<QProcess>();
    m_helper->setProcessEnvironment(environment());
    // Errors go straight to the test's own output; standard output stays in the pipe that
    // helperLines() reads.
    m_helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_helper->start(QStringLiteral(VELORIN_SIGNAL_QUIT_HELPER),
                    QStringList{settingsFile(), path(QStringLiteral("site"))} + arguments);
    if (!m_helper->waitForStarted())
        return false;
    // qWaitFor() runs the event loop between polls, which is what brings the helper's output in.
    // It gives up after 60000 ms and returns false.
    return QTest::qWaitFor([this] { return helperLines().contains(QStringLiteral("ready")); }, 60000);
}

QStringList tst_SignalQuit::helperLines()
{
    // True only for a whole line: a half-arrived "rea" stays in the buffer until its line end
    // comes, so no fragment gets into m_lines.
    while (m_helper->canReadLine())
        m_lines.append(QString::fromLocal8Bit(m_helper->readLine()).trimmed());
    return m_lines;
}

void tst_SignalQuit::endHelper(int signalNumber)
{
    // The helper must still be running: processId() is 0 without a process, and kill() takes 0 as
    // the caller's whole process group.
    QCOMPARE(::kill(pid_t(m_helper->processId()), signalNumber), 0);
    QVERIFY(m_helper->waitForFinished(60000));
    // A process that the signal itself terminates is reported as CrashExit, so this passes only if
    // the helper caught the signal and left by itself.
    QCOMPARE(m_helper->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_helper->exitCode(), 0);
}

// Gives nullopt when the list is absent, cannot be decoded, or does not hold exactly one window on
// "site". The tests compare with a set optional, so each of these fails them.
std::optional<QString> tst_SignalQuit::savedFile() const
{
    const platform::UserDefaults settings(settingsFile());
    const std::optional<QByteArray> stored = settings.bytes(u"sessionWindows");
    if (!stored)
        return std::nullopt;
    const std::optional<QList<workspace::SessionWindow>> windows = workspace::SessionWindow::decodeList(*stored);
    if (!windows || windows->size() != 1 || windows->first().folder != path(QStringLiteral("site")))
        return std::nullopt;
    // The single-window keys agree with the list.
    if (settings.string(u"lastSelectedFilePath") != windows->first().selectedFile)
        return std::nullopt;
    return windows->first().selectedFile;
}

void tst_SignalQuit::chosenFileIsInTheNextSession_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void tst_SignalQuit::chosenFileIsInTheNextSession()
{
    QFETCH(int, signalNumber);
    // Two files are passed and the second is expected, so a session that stopped at a.css fails.
    QVERIFY(startHelper({path(QStringLiteral("site/a.css")), path(QStringLiteral("site/b.css"))}));
    endHelper(signalNumber);
    QCOMPARE(savedFile(), std::optional<QString>(path(QStringLiteral("site/b.css"))));
}

void tst_SignalQuit::handedOverFileIsInTheNextSession()
{
    QVERIFY(startHelper({path(QStringLiteral("site/a.css"))}));
    // Taken while the helper still runs: the session names a.css now, so b.css at the end can only
    // come from the hand-over.
    QCOMPARE(savedFile(), std::optional<QString>(path(QStringLiteral("site/a.css"))));

    // A second launch of the program hands a file over and ends.
    QProcess second;
    second.setProcessEnvironment(environment());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(VELORIN_PROGRAM), {path(QStringLiteral("site/b.css"))});
    // A second launch that stayed open with a window of its own would run into this timeout.
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    const QString chose = QStringLiteral("chose ") + path(QStringLiteral("site/b.css"));
    // The second process ending does not tell that the helper has acted yet. The signal waits for
    // its "chose" line, or it could arrive before the choice.
    QTRY_VERIFY_WITH_TIMEOUT(helperLines().contains(chose), 60000);

    endHelper(SIGTERM);
    QCOMPARE(savedFile(), std::optional<QString>(path(QStringLiteral("site/b.css"))));
}

void tst_SignalQuit::editsAreWrittenAsAutoSaveWould_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::newRow("auto-save on: written") << true;
    QTest::newRow("auto-save off: nobody to ask, not written") << false;
}

void tst_SignalQuit::editsAreWrittenAsAutoSaveWould()
{
    QFETCH(bool, autoSave);
    QStringList arguments = {path(QStringLiteral("site/a.css")), path(QStringLiteral("site/b.css")),
                             QStringLiteral("--edit"), QStringLiteral("lime")};
    if (autoSave)
        arguments.append(QStringLiteral("--auto-save"));
    QVERIFY(startHelper(arguments));
    endHelper(SIGTERM);

    const QByteArray onDisk = readFile(path(QStringLiteral("site/b.css")));
    // With auto-save only the new value is looked for, not the exact layout of the written text;
    // without it the file must be unchanged to the byte.
    if (autoSave)
        QVERIFY2(onDisk.contains("lime"), onDisk.constData());
    else
        QCOMPARE(onDisk, QByteArray("a{color:red}"));
    QCOMPARE(readFile(path(QStringLiteral("site/a.css"))), QByteArray("a{color:red}"));
    // The chosen file is remembered in both rows, whether or not the edit was written.
    QCOMPARE(savedFile(), std::optional<QString>(path(QStringLiteral("site/b.css"))));
}

// The test process shows no window, so it needs no GUI application.
QTEST_GUILESS_MAIN(tst_SignalQuit)
#include "tst_signalquit.moc"
