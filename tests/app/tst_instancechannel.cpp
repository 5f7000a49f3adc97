#include "InstanceChannel.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using velorin::app::InstanceChannel;

// The hand-over from a later launch to the running one.
class tst_InstanceChannel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void absolutePaths_data();
    void absolutePaths();
    void laterLaunchHandsOverItsPaths_data();
    void laterLaunchHandsOverItsPaths();
    void noRunningInstance();
    void staleSocketIsReplaced();
};

void tst_InstanceChannel::absolutePaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("relative file") << QStringList{QStringLiteral("a.css")} << QStringList{QStringLiteral("/work/x/a.css")};
    QTest::newRow("dot segments") << QStringList{QStringLiteral("./sub/../b.css")}
                                  << QStringList{QStringLiteral("/work/x/b.css")};
    QTest::newRow("parent folder") << QStringList{QStringLiteral("..")} << QStringList{QStringLiteral("/work")};
    QTest::newRow("absolute kept") << QStringList{QStringLiteral("/site/c.css")}
                                   << QStringList{QStringLiteral("/site/c.css")};
    QTest::newRow("spaces and order") << QStringList{QStringLiteral("my site"), QStringLiteral("/a")}
                                      << QStringList{QStringLiteral("/work/x/my site"), QStringLiteral("/a")};
    QTest::newRow("empty argument dropped") << QStringList{QString()} << QStringList();
}

void tst_InstanceChannel::absolutePaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);

    QCOMPARE(InstanceChannel::absolutePaths(arguments, QStringLiteral("/work/x")), expected);
}

void tst_InstanceChannel::laterLaunchHandsOverItsPaths_data()
{
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("none") << QStringList();
    QTest::newRow("one") << QStringList{QStringLiteral("/site/a.css")};
    QTest::newRow("several, with quotes and non-ASCII")
        << QStringList{QStringLiteral("/site/\"q\".css"), QStringLiteral("/s\u00e9te"), QStringLiteral("/x y/z.CSS")};
}

void tst_InstanceChannel::laterLaunchHandsOverItsPaths()
{
    QFETCH(QStringList, paths);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    InstanceChannel running(dir.filePath(QStringLiteral("velorin.socket")));
    QVERIFY(running.listen());
    QSignalSpy received(&running, &InstanceChannel::pathsReceived);

    QVERIFY(InstanceChannel::sendToRunningInstance(dir.filePath(QStringLiteral("velorin.socket")), paths));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toStringList(), paths);
}

void tst_InstanceChannel::noRunningInstance()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!InstanceChannel::sendToRunningInstance(dir.filePath(QStringLiteral("none.socket")),
                                                    {QStringLiteral("/a.css")}));
}

void tst_InstanceChannel::staleSocketIsReplaced()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("velorin.socket"));
    {
        // An instance that went away without removing its socket file.
        InstanceChannel gone(name);
        QVERIFY(gone.listen());
    }
    QFile stale(name);
    if (!stale.exists())
        QVERIFY(stale.open(QIODevice::WriteOnly));
    InstanceChannel running(name);
    QVERIFY(running.listen());
    QSignalSpy received(&running, &InstanceChannel::pathsReceived);
    QVERIFY(InstanceChannel::sendToRunningInstance(name, {QStringLiteral("/b.css")}));
    QTRY_COMPARE(received.size(), 1);
}

QTEST_GUILESS_MAIN(tst_InstanceChannel)
#include "tst_instancechannel.moc"
