#include "Parallel.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velorin::platform {

namespace {

// The nice value of background threads: a thread of the default 0 weighs
// about nine times as much with the scheduler.
[[maybe_unused]] constexpr int backgroundNice = 10;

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
    setpriority(PRIO_PROCESS, id_t(gettid()), backgroundNice);
#endif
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
    for (int helper = 1; pool && helper < count; ++helper) {
        if (!pool->tryStart([items] {
                giveWayToMainThread();
                items->drain();
            }))
            break;
    }
    giveWayToMainThread();
    items->drain();
    std::unique_lock lock(items->mutex);
    items->done.wait(lock, [&items] { return items->left.load(std::memory_order_acquire) == 0; });
}

} // namespace velorin::platform
