#include "platform/Memory.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Probe
{
    int starts = 0;
    QMap<QString, QString> seen;
};

// Starts the probe program with the given tunables and preloaded library
// (none when null) and counts its starts and what it printed ("key=value").
Probe runProbe(const char *tunables, const char *preload)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    environment.remove(QStringLiteral("VELORIN_TUNABLES_BEFORE"));
    environment.remove(QStringLiteral("LD_PRELOAD"));
    if (preload)
        environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromUtf8(preload));
    if (tunables)
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromUtf8(tunables));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(HUGEPAGE_PROBE), {QStringLiteral("one"), QStringLiteral("two words")});
    Probe probe;
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return probe;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line == u"start")
            ++probe.starts;
        else
            probe.seen.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return probe;
}

bool systemGivesHugePagesOnRequest()
{
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!setting.open(QIODevice::ReadOnly))
        return false;
    const QByteArray modes = setting.readAll();
    return modes.contains("[madvise]");
}

} // namespace

class tst_Memory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restartsOnceWithAHugePageHeap_data();
    void restartsOnceWithAHugePageHeap();
    void freedMemoryIsGivenBackInTheBackground();
    void aFreedBlockAtTheHeapsTopGoesBackOnceThresholdsAreFixed();
};

void tst_Memory::restartsOnceWithAHugePageHeap_data()
{
    QTest::addColumn<QByteArray>("tunables"); // null: none set
    QTest::addColumn<QByteArray>("preload");  // null: none
    QTest::addColumn<int>("starts");

    QTest::newRow("no tunables") << QByteArray() << QByteArray() << 2;
    QTest::newRow("other tunables are kept") << QByteArray("glibc.malloc.check=0") << QByteArray() << 2;
    QTest::newRow("empty tunables") << QByteArray("") << QByteArray() << 2;
    QTest::newRow("the user's own huge-page choice") << QByteArray("glibc.malloc.hugetlb=0") << QByteArray() << 1;
    // The loader skips a library it cannot find, and the program still runs.
    QTest::newRow("a preloaded library") << QByteArray() << QByteArray("/nonexistent/libpreloaded.so") << 1;
}

void tst_Memory::restartsOnceWithAHugePageHeap()
{
    QFETCH(QByteArray, tunables);
    QFETCH(QByteArray, preload);
    QFETCH(int, starts);
    if (!systemGivesHugePagesOnRequest())
        QSKIP("this system gives huge pages unasked or not at all");

    const Probe probe =
        runProbe(tunables.isNull() ? nullptr : tunables.constData(), preload.isNull() ? nullptr : preload.constData());
    QCOMPARE(probe.starts, starts);
    // The same arguments, and the environment as it was: programs started
    // from there run as they would have.
    QCOMPARE(probe.seen.value(QStringLiteral("arguments")), QStringLiteral("one two words"));
    // Named after its own file in a process list.
    QCOMPARE(probe.seen.value(QStringLiteral("name")), QStringLiteral("hugepage_probe"));
    QCOMPARE(probe.seen.value(QStringLiteral("tunables")),
             tunables.isNull() ? QStringLiteral("(none)") : QString::fromUtf8(tunables));
    QCOMPARE(probe.seen.value(QStringLiteral("between")), QStringLiteral("(none)"));
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's allocator takes no tunables
    QCOMPARE(probe.seen.value(QStringLiteral("advised")), starts == 2 ? QStringLiteral("1") : QStringLiteral("0"));
#endif
}

void tst_Memory::freedMemoryIsGivenBackInTheBackground()
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    QSKIP("only the C library's own heap gives memory back");
#else
    // Small blocks below one that stays: freed, they are one free stretch
    // inside the heap, which the C library keeps for itself.
    constexpr int Count = 60000;
    constexpr size_t Size = 1000;
    std::vector<void *> blocks;
    blocks.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        blocks.push_back(std::malloc(Size));
        std::memset(blocks.back(), 1, Size);
    }
    void *kept = std::malloc(Size);
    std::memset(kept, 1, Size);
    const double filled = velorin::platform::residentMegabytes();
    for (void *block : blocks)
        std::free(block);
    QVERIFY2(velorin::platform::residentMegabytes() > filled - 20, "the freed blocks went back unasked");

    velorin::platform::returnFreedMemoryInBackground(0);
    QTRY_VERIFY_WITH_TIMEOUT(velorin::platform::residentMegabytes() < filled - 40, 1000);
    std::free(kept);
#endif
}

void tst_Memory::aFreedBlockAtTheHeapsTopGoesBackOnceThresholdsAreFixed()
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    QSKIP("only the C library's own heap has these thresholds");
#else
    velorin::platform::fixHeapThresholds();
    // Twice: left to itself, the C library maps the first block apart and,
    // as it is freed, raises its thresholds to its size, so that it keeps
    // the second, put in the heap, when that one is freed.
    constexpr size_t Size = 24 * 1024 * 1024;
    static_assert(Size < size_t(velorin::platform::LargeBlockBytes));
    for (int round = 0; round < 2; ++round) {
        const double before = velorin::platform::residentMegabytes();
        // Through a volatile pointer, so that the block is not optimized away.
        void *volatile block = std::malloc(Size);
        QVERIFY(block);
        std::memset(block, 1, Size);
        QVERIFY(velorin::platform::residentMegabytes() > before + 20);
        std::free(block);
        QVERIFY2(velorin::platform::residentMegabytes() < before + 4, qPrintable(QString::number(round)));
    }
#endif
}

QTEST_GUILESS_MAIN(tst_Memory)
#include "tst_memory.moc"
