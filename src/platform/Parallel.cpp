#include "Parallel.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velorin::platform {

namespace {

// How much nicer background threads are than the thread that starts them:
// ten steps make a thread weigh about a ninth as much with the scheduler.
[[maybe_unused]] constexpr int backgroundNiceSteps = 10;
[[maybe_unused]] constexpr int niceMost = 19;

// What the threads of one call share. Held by each helper thread as well as
// by the caller: a helper may only start after every item was taken, and
// then finds nothing left to do.
struct Items
{
    explicit Items(int count, const std::function<void(int)> &work)
        : count(count)
        , left(count)
        , work(work)
    {
    }

    // Takes items until none is left. work is only called for an item taken,
    // and the caller waits for each of those, so it is still alive then.
    void drain()
    {
        for (int item = next.fetch_add(1, std::memory_order_relaxed); item < count;
             item = next.fetch_add(1, std::memory_order_relaxed)) {
            work(item);
            if (left.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                const std::lock_guard lock(mutex);
                done.notify_all();
            }
        }
    }

    const int count;
    std::atomic<int> next{0};
    std::atomic<int> left;
    const std::function<void(int)> &work;
    std::mutex mutex;
    std::condition_variable done;
};

} // namespace

void giveWayToMainThread()
{
    thread_local bool done = false;
    if (done)
        return;
    done = true;
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        return;
#if defined(Q_OS_LINUX)
    // On Linux the nice value belongs to each thread; a failure leaves the
    // thread as it was.
    const auto thread = id_t(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(niceMost, nice + backgroundNiceSteps));
#endif
}

QThreadPool &backgroundPool()
{
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool; // lives until the process ends, as its tasks may
        created->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        created->setExpiryTimeout(10000);
        return created;
    }();
    return *pool;
}

int parallelWidth()
{
    // The caller's own thread takes the place of one of the pool's.
    const QThreadPool *pool = QThreadPool::globalInstance();
    return pool ? std::max(1, pool->maxThreadCount()) : 1;
}

void forEachInParallel(int count, const std::function<void(int)> &work)
{
    if (count <= 0)
        return;
    const auto items = std::make_shared<Items>(count, work);
    // The pool is gone once the application's statics are: then alone.
    QThreadPool *pool = QThreadPool::globalInstance();
    // The caller waits for every item, so none runs below its priority.
    for (int helper = 1; pool && helper < count; ++helper) {
        if (!pool->tryStart([items] { items->drain(); }))
            break;
    }
    items->drain();
    std::unique_lock lock(items->mutex);
    items->done.wait(lock, [&items] { return items->left.load(std::memory_order_acquire) == 0; });
}

} // namespace velorin::platform
