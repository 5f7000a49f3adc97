/*
 * Checks how a launch finds out whether it is the running instance, hands its paths to one, or
 * gets no answer, using real local sockets and lock files in temporary folders. start() gives the
 * outcome as a Role, and the running side reports what it was sent through pathsReceived. Where a
 * test needs a peer in an odd state, it plays that peer by hand with QLocalServer and QLockFile,
 * relying on the lock file being the socket's path plus ".lock". The last test races separate
 * helper processes instead, and the display test compares the names that channels get.
 */
#include "InstanceChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using velorin::app::InstanceChannel;

// Lets Role be a column type in the data table of startingInstanceIsWaitedFor(). The macro has to
// stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(InstanceChannel::Role)

// The hand-over from a later launch to the running one, and the guard that
// leaves one running instance.
class tst_InstanceChannel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void absolutePaths_data();
    void absolutePaths();
    void eachDisplayHasAChannelOfItsOwn_data();
    void eachDisplayHasAChannelOfItsOwn();
    void laterLaunchHandsOverItsPaths_data();
    void laterLaunchHandsOverItsPaths();
    void noRunningInstance();
    void leftoversOfAnEndedInstanceAreReplaced_data();
    void leftoversOfAnEndedInstanceAreReplaced();
    void startingInstanceIsWaitedFor_data();
    void startingInstanceIsWaitedFor();
    void socketThatAnswersIsNeverTaken();
    void simultaneousLaunchesLeaveOneRunning();
};

void tst_InstanceChannel::absolutePaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("relative file") << QStringList{QStringLiteral("a.css")}
                                   << QStringList{QStringLiteral("/work/x/a.css")};
    // Joined to the base folder this is /work/x/./sub/../b.css; "sub" and ".." cancel each other,
    // which leaves /work/x/b.css.
    QTest::newRow("dot segments") << QStringList{QStringLiteral("./sub/../b.css")}
                                  << QStringList{QStringLiteral("/work/x/b.css")};
    QTest::newRow("parent folder") << QStringList{QStringLiteral("..")} << QStringList{QStringLiteral("/work")};
    QTest::newRow("absolute kept") << QStringList{QStringLiteral("/site/c.css")}
                                   << QStringList{QStringLiteral("/site/c.css")};
    QTest::newRow("spaces and order") << QStringList{QStringLiteral("my site"), QStringLiteral("/a")}
                                      << QStringList{QStringLiteral("/work/x/my site"), QStringLiteral("/a")};
    // An empty path joined to the base folder would name that folder itself, so it has to vanish
    // from the list.
    QTest::newRow("empty argument dropped") << QStringList{QString()} << QStringList();
}

void tst_InstanceChannel::absolutePaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);

    QCOMPARE(InstanceChannel::absolutePaths(arguments, QStringLiteral("/work/x")), expected);
}

void tst_InstanceChannel::eachDisplayHasAChannelOfItsOwn_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    // Whether the two environments must lead to the same server name.
    QTest::addColumn<bool>("shared");

    const QString x = QStringLiteral("xcb");
    QTest::newRow("one X display") << x << QStringList{u"DISPLAY=:0"_qs} << QStringList{u"DISPLAY=:0"_qs} << true;
    QTest::newRow("two X displays") << x << QStringList{u"DISPLAY=:0"_qs} << QStringList{u"DISPLAY=:1"_qs} << false;
    // The number after the dot is a screen of the same X server, so it must not separate two
    // launches.
    QTest::newRow("screens of one X display")
        << x << QStringList{u"DISPLAY=:0.0"_qs} << QStringList{u"DISPLAY=:0.1"_qs} << true;
    // With a host name the display is reached over the network, and without one through a local
    // socket, so equal numbers do not make them the same display.
    QTest::newRow("a forwarded X display")
        << x << QStringList{u"DISPLAY=localhost:10.0"_qs} << QStringList{u"DISPLAY=:10"_qs} << false;
    QTest::newRow("two Wayland displays") << u"wayland"_qs << QStringList{u"WAYLAND_DISPLAY=wayland-0"_qs}
                                          << QStringList{u"WAYLAND_DISPLAY=wayland-1"_qs} << false;
    // Wayland clients use wayland-0 when the variable is not set, so an empty environment and that
    // name mean one display.
    QTest::newRow("the default Wayland display")
        << u"wayland"_qs << QStringList() << QStringList{u"WAYLAND_DISPLAY=wayland-0"_qs} << true;
    // Names that differ only where a file name cannot follow them.
    QTest::newRow("displays named alike") << u"wayland"_qs << QStringList{u"WAYLAND_DISPLAY=/run/a:b"_qs}
                                          << QStringList{u"WAYLAND_DISPLAY=/run/a/b"_qs} << false;
}

// Checks the names first and then the behaviour: two channels with these names must share an
// instance or leave each other alone.
void tst_InstanceChannel::eachDisplayHasAChannelOfItsOwn()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, shared);

    const auto environment = [](const QStringList &variables) {
        // Starts out empty, so the display variables of the machine that runs the test do not leak
        // in.
        QProcessEnvironment made;
        // Splits at the first equals sign only; a value that contains another one stays whole.
        for (const QString &variable : variables)
            made.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        return made;
    };
    const QString one = InstanceChannel::serverNameFor(InstanceChannel::displayOf(platform, environment(first)));
    const QString other = InstanceChannel::serverNameFor(InstanceChannel::displayOf(platform, environment(second)));
    QCOMPARE(one == other, shared);
    for (const QString &name : {one, other}) {
        QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(InstanceChannel::defaultServerName()).absolutePath());
        QVERIFY2(QFileInfo(name).fileName().startsWith(u"velorin-"), qPrintable(name));
        // A socket's path must fit its address.
        QVERIFY2(name.toUtf8().size() < 100, qPrintable(name));
    }

    // An instance running on one display takes no launch of the other.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Only the file name is taken over into the temporary folder, so an instance really running on
    // this machine is neither found nor disturbed.
    InstanceChannel running(dir.filePath(QFileInfo(one).fileName()));
    QCOMPARE(running.start({}), InstanceChannel::Role::Running);
    InstanceChannel later(dir.filePath(QFileInfo(other).fileName()));
    // Both channels are alive at this point, so with different names there are two running
    // instances side by side.
    QCOMPARE(later.start({u"/site/a.css"_qs}),
             shared ? InstanceChannel::Role::HandedOver : InstanceChannel::Role::Running);
}

void tst_InstanceChannel::laterLaunchHandsOverItsPaths_data()
{
    QTest::addColumn<QStringList>("paths");

    // A launch without paths must still reach the running instance, as a signal with an empty
    // list.
    QTest::newRow("none") << QStringList();
    QTest::newRow("one") << QStringList{QStringLiteral("/site/a.css")};
    // Quotes, spaces and non-ASCII letters have to come through the encoding of the message
    // unchanged.
    QTest::newRow("several, with quotes and non-ASCII")
        << QStringList{QStringLiteral("/site/\"q\".css"), QStringLiteral("/s\u00e9te"), QStringLiteral("/x y/z.CSS")};
}

void tst_InstanceChannel::laterLaunchHandsOverItsPaths()
{
    QFETCH(QStringList, paths);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("velorin.socket"));
    InstanceChannel running(name);
    QCOMPARE(running.start({}), InstanceChannel::Role::Running);
    QSignalSpy received(&running, &InstanceChannel::pathsReceived);

    InstanceChannel later(name);
    QCOMPARE(later.start(paths), InstanceChannel::Role::HandedOver);
    // Both channels live on this thread, so the signal may need the event loop to turn, which this
    // macro does while it waits.
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toStringList(), paths);
}

void tst_InstanceChannel::noRunningInstance()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Without a server at that path the call must report failure, so that a caller can tell it
    // from a delivery.
    QVERIFY(!InstanceChannel::sendToRunningInstance(dir.filePath(QStringLiteral("none.socket")),
                                                    {QStringLiteral("/a.css")}));
}

void tst_InstanceChannel::leftoversOfAnEndedInstanceAreReplaced_data()
{
    QTest::addColumn<bool>("socketFile");
    QTest::addColumn<bool>("lockFile");

    QTest::newRow("socket file") << true << false;
    QTest::newRow("lock file of a process that is gone") << false << true;
    QTest::newRow("both") << true << true;
}

void tst_InstanceChannel::leftoversOfAnEndedInstanceAreReplaced()
{
    QFETCH(bool, socketFile);
    QFETCH(bool, lockFile);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("velorin.socket"));
    if (socketFile) {
        // A socket file nobody listens on, as a crash leaves it.
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    if (lockFile) {
        // The lock of a process that has ended.
        QProcess ended;
        // A command that ends at once gives the id of a real process. Waiting for it to finish
        // makes sure that the process is gone before its id goes into the lock file.
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForStarted());
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished());
        QFile stale(name + QStringLiteral(".lock"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // The layout QLockFile uses: process id, application name and host name on lines of their
        // own. The host has to be this machine, because a process id from another one could not be
        // checked here.
        stale.write(QByteArray::number(pid) + "\nvelorin\n" + QSysInfo::machineHostName().toUtf8() + '\n');
    }

    InstanceChannel running(name);
    QCOMPARE(running.start({}), InstanceChannel::Role::Running);
    QSignalSpy received(&running, &InstanceChannel::pathsReceived);
    // The role alone does not show that the socket was replaced, so a message is sent through it
    // as well.
    QVERIFY(InstanceChannel::sendToRunningInstance(name, {QStringLiteral("/b.css")}));
    QTRY_COMPARE(received.size(), 1);
}

void tst_InstanceChannel::startingInstanceIsWaitedFor_data()
{
    QTest::addColumn<bool>("listens");
    QTest::addColumn<InstanceChannel::Role>("role");

    QTest::newRow("listens a moment later") << true << InstanceChannel::Role::HandedOver;
    QTest::newRow("never listens") << false << InstanceChannel::Role::Unanswered;
}

// Uses a thread to hold the lock at a known moment; the two semaphores fix the order of events
// between it and the test.
void tst_InstanceChannel::startingInstanceIsWaitedFor()
{
    QFETCH(bool, listens);
    QFETCH(InstanceChannel::Role, role);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("velorin.socket"));
    // Another instance, on its own thread, that has taken the lock and is
    // still starting: it listens a moment later, or never.
    QSemaphore lockTaken;
    // Keeps the thread, and with it the lock, in place until the later launch has given up.
    // Otherwise the lock would be released when the thread ends, and the later launch could take
    // it.
    QSemaphore laterGaveUp;
    // Written by the other thread and read only after wait() has returned, so it needs no lock.
    QByteArray message;
    std::unique_ptr<QThread> other(QThread::create([&] {
        QLockFile lock(name + QStringLiteral(".lock"));
        // If the lock cannot be had, lockTaken is never released, and the test fails at its ten
        // second wait.
        if (!lock.tryLock())
            return;
        lockTaken.release();
        if (!listens) {
            laterGaveUp.tryAcquire(1, 20'000);
            return;
        }
        // Time passes on purpose: the later instance must first find the
        // lock taken and no one listening, and keep trying.
        QThread::msleep(300);
        QLocalServer server;
        if (!server.listen(name) || !server.waitForNewConnection(10'000))
            return;
        QLocalSocket *socket = server.nextPendingConnection();
        // Reads until the sender disconnects or ten seconds pass in silence, since a message may
        // arrive in pieces.
        while (socket->waitForReadyRead(10'000))
            message += socket->readAll();
        message += socket->readAll();
    }));
    other->start();
    QVERIFY(lockTaken.tryAcquire(1, 10'000));

    InstanceChannel later(name);
    // The listening row gets ten seconds against a delay of 300 ms, so a slow machine does not
    // fail it. The silent row gets only 300 ms, because it always uses up its whole time.
    QCOMPARE(later.start({QStringLiteral("/a.css")}, std::chrono::milliseconds(listens ? 10'000 : 300)), role);
    if (!listens) {
        // It did not listen in the other's place.
        QVERIFY(!QFile::exists(name));
        laterGaveUp.release();
    }
    QVERIFY(other->wait(20'000));
    // On the wire the paths are a JSON array of strings.
    if (listens)
        QCOMPARE(message, QByteArray("[\"/a.css\"]"));
}

void tst_InstanceChannel::socketThatAnswersIsNeverTaken()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("velorin.socket"));
    // An instance that listens without holding the lock.
    QLocalServer other;
    // The lock is free here, so a launch that went by the lock alone would think itself the first;
    // the answering socket has to count for more.
    QVERIFY(other.listen(name));
    QSignalSpy connections(&other, &QLocalServer::newConnection);

    InstanceChannel later(name);
    QCOMPARE(later.start({QStringLiteral("/a.css")}), InstanceChannel::Role::HandedOver);
    // The connection may already have been counted, and waiting for another one would then fail.
    QVERIFY(connections.size() >= 1 || connections.wait());
    QVERIFY(other.isListening());
    // The socket file must still be there: removing it would cut the listening instance off from
    // later launches.
    QVERIFY(QFile::exists(name));
}

void tst_InstanceChannel::simultaneousLaunchesLeaveOneRunning()
{
    // Several launches, each in its own process, released at the same
    // moment; a few rounds, since a race may or may not show in one.
    constexpr int launches = 4;
    // Each round has its own folder, so that no socket or lock of the round before can decide the
    // next.
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = dir.filePath(QStringLiteral("velorin.socket"));
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < launches; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::SeparateChannels);
            // Each helper gets the shared socket name, a path of its own and the number of the
            // other launches, which is 3 here.
            process->start(QStringLiteral(VELORIN_INSTANCE_RACE_HELPER),
                           {name, QStringLiteral("/site/%1.css").arg(i), QString::number(launches - 1)});
            QVERIFY2(process->waitForStarted(), qPrintable(process->errorString()));
            processes.push_back(std::move(process));
        }
        for (const auto &process : processes)
            process->write("go\n");
        // QProcess buffers what is written. Flushing in a loop of its own, after all writes are
        // queued, keeps the releases close together.
        for (const auto &process : processes)
            QVERIFY(process->waitForBytesWritten());

        int running = 0;
        int handedOver = 0;
        QStringList received;
        QStringList handedPaths;
        for (int i = 0; i < launches; ++i) {
            QProcess &process = *processes.at(i);
            QVERIFY(process.waitForFinished(90'000));
            const QString stderrText = QString::fromLocal8Bit(process.readAllStandardError());
            // The helper's error output becomes the failure message, as its exit code alone would
            // say little.
            QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(stderrText));
            const QStringList lines =
                QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            QVERIFY(!lines.isEmpty());
            if (lines.first() == u"running") {
                ++running;
                // Drops the first word of the line and keeps all that follows it, so a path with
                // spaces would stay whole.
                for (const QString &line : lines.mid(1))
                    received.append(line.section(u' ', 1));
            } else {
                QCOMPARE(lines.first(), QStringLiteral("handed over"));
                ++handedOver;
                handedPaths.append(QStringLiteral("/site/%1.css").arg(i));
            }
        }
        QCOMPARE(running, 1);
        // Each launch that did not win must have handed over; one that gave up unanswered would
        // already have failed above.
        QCOMPARE(handedOver, launches - 1);
        // The paths arrive in whatever order the race gave. handedPaths is filled by rising index,
        // which is sorted order as long as the numbers have one digit; from eleven launches on it
        // would need sorting too.
        received.sort();
        QCOMPARE(received, handedPaths);
    }
}

// Sockets, processes and signal spies need an event loop but no window, so the test runs without a
// display.
QTEST_GUILESS_MAIN(tst_InstanceChannel)
#include "tst_instancechannel.moc"
