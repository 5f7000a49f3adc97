#include "platform/Parallel.h"

#include <QScopedPointer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#endif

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
    void onlyBackgroundThreadsGiveWay();
    void waitedForWorkKeepsTheCallersPriority();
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
    // Files read at once, each read in sections at once.
    std::atomic<int> done{0};
    forEachInParallel(16, [&](int) { forEachInParallel(16, [&](int) { done.fetch_add(1); }); });
    QCOMPARE(done.load(), 256);
}

void tst_Parallel::onlyBackgroundThreadsGiveWay()
{
#if defined(Q_OS_LINUX)
    // The main thread draws the windows: it keeps its priority; a thread
    // that works in the background takes a lower one.
    const auto niceOfThisThread = [] {
        errno = 0;
        return getpriority(PRIO_PROCESS, id_t(gettid()));
    };
    const int mainNice = niceOfThisThread();
    if (mainNice >= 19)
        QSKIP("the tests run at the lowest priority already");
    velorin::platform::giveWayToMainThread();
    QCOMPARE(niceOfThisThread(), mainNice);

    int helperNice = mainNice;
    QScopedPointer<QThread> helper(QThread::create([&] {
        velorin::platform::giveWayToMainThread();
        helperNice = niceOfThisThread();
    }));
    helper->start();
    QVERIFY(helper->wait(10000));
    QVERIFY2(helperNice > mainNice, qPrintable(QString::number(helperNice)));
#else
    QSKIP("the priority of one thread is set on Linux only");
#endif
}

void tst_Parallel::waitedForWorkKeepsTheCallersPriority()
{
#if defined(Q_OS_LINUX)
    // The caller waits for every item: none may run below its priority, now
    // or later (a thread cannot raise its priority again once lowered), also
    // after the background pool gave way on its own threads.
    const auto niceOfThisThread = [] { return getpriority(PRIO_PROCESS, id_t(gettid())); };
    const int mainNice = niceOfThisThread();
    if (mainNice >= 19)
        QSKIP("the tests run at the lowest priority already");
    QThreadPool &background = velorin::platform::backgroundPool();
    for (int task = 0; task < 4; ++task)
        background.start([] { velorin::platform::giveWayToMainThread(); });
    QVERIFY(background.waitForDone(10000));

    const int count = 8 * std::max(2, velorin::platform::parallelWidth());
    for (int round = 0; round < 2; ++round) {
        std::vector<std::atomic<int>> niceOfItem(static_cast<size_t>(count));
        forEachInParallel(count, [&](int item) {
            QThread::usleep(200); // so the pool's threads take items too
            niceOfItem[size_t(item)] = niceOfThisThread();
        });
        for (int item = 0; item < count; ++item)
            QCOMPARE(niceOfItem[size_t(item)].load(), mainNice);
    }
#else
    QSKIP("the priority of one thread is set on Linux only");
#endif
}

QTEST_GUILESS_MAIN(tst_Parallel)
#include "tst_parallel.moc"
