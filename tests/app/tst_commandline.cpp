/*
 * Checks the command line on two levels: CommandLine::parse is called directly on lists of
 * arguments, and the built program is run as a child process whose exit code and output are
 * compared. Each child gets an environment of its own, without a display for the early answers and
 * with the offscreen platform for the other runs. For the hand-over of paths the test itself
 * listens on the instance channel in a temporary runtime folder, so that the child finds it there,
 * passes its paths on and exits.
 */
#include "CommandLine.h"
#include "InstanceChannel.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using velorin::app::CommandLine;

// Columns of test data hold their values by meta type, so the enum is declared as one before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(CommandLine::Request)

// What a launch makes of its arguments, read and as the real program
// answers them on a terminal.
class tst_CommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void earlyAnswersNeedNoDisplay_data();
    void earlyAnswersNeedNoDisplay();
    void unknownOptionIsRefusedOnStandardError();
    void pathsForTheRunningInstance_data();
    void pathsForTheRunningInstance();
};

// In these rows only Run carries paths and only Refuse carries an error. Paths beside an option
// are dropped: "site --help" gives ShowHelp with an empty list.
void tst_CommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Request>("request");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("error");

    using R = CommandLine::Request;
    QTest::newRow("nothing") << QStringList{} << R::Run << QStringList{} << QString();
    QTest::newRow("paths in order") << QStringList{"site", "a.css", "/tmp/b"} << R::Run
                                    << QStringList{"site", "a.css", "/tmp/b"} << QString();
    QTest::newRow("help") << QStringList{"site", "--help"} << R::ShowHelp << QStringList{} << QString();
    QTest::newRow("short help") << QStringList{"-h"} << R::ShowHelp << QStringList{} << QString();
    QTest::newRow("version") << QStringList{"--version", "site"} << R::ShowVersion << QStringList{} << QString();
    QTest::newRow("short version") << QStringList{"-v"} << R::ShowVersion << QStringList{} << QString();
    QTest::newRow("unknown option") << QStringList{"site", "--bogus"} << R::Refuse << QStringList{}
                                    << QString("unknown option '--bogus'");
    QTest::newRow("first unknown option is named")
        << QStringList{"-x", "--y"} << R::Refuse << QStringList{} << QString("unknown option '-x'");
    // Reading cannot stop at the first unknown option: --bogus comes first here, yet the later
    // --help decides and the error stays empty.
    QTest::newRow("help wins over an unknown option")
        << QStringList{"--bogus", "--help"} << R::ShowHelp << QStringList{} << QString();
    // The -- itself is not among the paths. What follows it loses any meaning as an option, so a
    // file whose name begins with a dash can be opened.
    QTest::newRow("after -- everything is a path")
        << QStringList{"--", "--help", "-x.css"} << R::Run << QStringList{"--help", "-x.css"} << QString();
    QTest::newRow("a lone dash is a path") << QStringList{"-"} << R::Run << QStringList{"-"} << QString();
}

void tst_CommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Request, request);
    QFETCH(QStringList, paths);
    QFETCH(QString, error);

    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(line.request, request);
    QCOMPARE(line.paths, paths);
    QCOMPARE(line.error, error);
}

void tst_CommandLine::earlyAnswersNeedNoDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");

    // Each row expects only a piece of the answer. The two spellings of help look for different
    // pieces, the usage line and the entry of the version option.
    QTest::newRow("--help") << "--help"
                            << "Usage: velorin [options] [folder | stylesheet.css]...";
    QTest::newRow("-h") << "-h"
                        << "-v, --version";
    QTest::newRow("--version") << "--version" << QStringLiteral("Velorin %1").arg(VELORIN_VERSION);
}

void tst_CommandLine::earlyAnswersNeedNoDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);

    // No display and no platform named: a window would fail to open, so an
    // answer proves that none was tried.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(VELORIN_PROGRAM, {option});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    QVERIFY2(out.contains(expected), qPrintable(out));
    // A failed attempt to load a platform plugin would be reported on standard error, so that
    // stream has to stay empty as well.
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

void tst_CommandLine::unknownOptionIsRefusedOnStandardError()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Should the option be accepted by mistake, the program would run on without a screen and the
    // wait below would fail, instead of a window opening on the tester's desktop.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(VELORIN_PROGRAM, {"--bogus"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), CommandLine::UsageError);
    // The complaint belongs on standard error alone, so that a script reading the output does not
    // take it for a result.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(err.contains("velorin: unknown option '--bogus'"), qPrintable(err));
    QVERIFY2(err.contains("Try 'velorin --help'"), qPrintable(err));
}

void tst_CommandLine::pathsForTheRunningInstance_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<int>("status");

    QTest::newRow("a folder that is there") << QStringList{"site"} << QStringList{} << 0;
    QTest::newRow("a path that names nothing")
        << QStringList{"missing-path"} << QStringList{"missing-path"} << int(CommandLine::MissingPath);
    // One missing path is enough for the MissingPath status, even though the other one can be
    // opened.
    QTest::newRow("one of two missing") << QStringList{"site", "gone.css"} << QStringList{"gone.css"}
                                        << int(CommandLine::MissingPath);
}

void tst_CommandLine::pathsForTheRunningInstance()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, missing);
    QFETCH(int, status);

    // This test plays the running instance, on the socket the program
    // looks for in its runtime folder.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // Access for the owner alone, mode 0700, is what a runtime folder named by XDG_RUNTIME_DIR is
    // expected to have.
    QVERIFY(QFile::setPermissions(runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(QDir(runtime.path()).mkdir(QStringLiteral("site")));
    // The program runs on the offscreen platform, whose channel this is.
    const QString socket =
        QFileInfo(velorin::app::InstanceChannel::serverNameFor(QStringLiteral("offscreen"))).fileName();
    // Only the file name of the server is kept and placed in the temporary folder. The child gets
    // the same folder as XDG_RUNTIME_DIR below, so both sides meet at one socket, apart from any
    // instance the user has running.
    velorin::app::InstanceChannel running(QDir(runtime.path()).filePath(socket));
    // This process must hold the channel before the child starts; otherwise the child would have
    // nobody to hand its paths to.
    QCOMPARE(running.start({}), velorin::app::InstanceChannel::Role::Running);
    QSignalSpy received(&running, &velorin::app::InstanceChannel::pathsReceived);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("HOME", runtime.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(runtime.path());
    // The wait goes through a spy because it turns this thread's event loop.
    // QProcess::waitForFinished would block it, and the channel could not take the paths while the
    // child is waiting.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(VELORIN_PROGRAM, names);
    // The event loop turns meanwhile, so that this instance takes the paths.
    QVERIFY(finished.wait(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitCode(), status);
    // Said on the launch's own terminal, and handed over all the same: the
    // running instance says it in its window.
    for (const QString &name : std::as_const(missing)) {
        // The message names the full path, made from the working directory: gone.css is reported
        // as that file inside the runtime folder.
        const QString path = QDir(runtime.path()).filePath(name);
        QVERIFY2(err.contains(QStringLiteral("velorin: cannot open \u201c%1\u201d").arg(path)), qPrintable(err));
    }
    if (missing.isEmpty())
        QVERIFY2(!err.contains(QStringLiteral("cannot open")), qPrintable(err));
    // The child may have ended before this side has read what it sent, so the signal is waited
    // for. The count is that of all names given, the missing ones included.
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toStringList().size(), names.size());
}

// No widget is made in this process, so it runs on a plain QCoreApplication, which still has the
// event loop that sockets and processes need.
QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
