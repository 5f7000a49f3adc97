#include "platform/Parallel.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <vector>

using velorin::platform::forEachInParallel;

class tst_Parallel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyItemRunsOnce_data();
    void everyItemRunsOnce();
    void aBusyPoolLeavesTheWorkToTheCaller();
    void workMayRunItemsInParallelItself();
};

void tst_Parallel::everyItemRunsOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("as many as threads") << QThreadPool::globalInstance()->maxThreadCount();
    QTest::newRow("many more than threads") << 1000;
}

void tst_Parallel::everyItemRunsOnce()
{
    QFETCH(int, count);
    std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
    forEachInParallel(count, [&](int item) { runs[size_t(item)].fetch_add(1); });
    for (const std::atomic<int> &run : runs)
        QCOMPARE(run.load(), 1);
}

void tst_Parallel::aBusyPoolLeavesTheWorkToTheCaller()
{
    // Every thread of the pool waits (as while a folder is read): the call
    // must not wait for one of them.
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore release;
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&release] { release.acquire(); });
    std::atomic<int> done{0};
    forEachInParallel(8, [&](int) { done.fetch_add(1); });
    QCOMPARE(done.load(), 8);
    release.release(threads);
    pool->waitForDone();
}

void tst_Parallel::workMayRunItemsInParallelItself()
{
    // Files read at once, each read in pieces at once.
    std::atomic<int> done{0};
    forEachInParallel(16, [&](int) { forEachInParallel(16, [&](int) { done.fetch_add(1); }); });
    QCOMPARE(done.load(), 256);
}

QTEST_GUILESS_MAIN(tst_Parallel)
#include "tst_parallel.moc"
