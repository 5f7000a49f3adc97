#include "FileDisposal.h"

#include "platform/MainQueue.h"
#include "platform/Memory.h"
#include "platform/Parallel.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

namespace velorin::workspace::FileDisposal {

namespace {

// How long a file still held elsewhere is waited for: every retryDelayMs,
// maxAttempts times.
constexpr int retryDelayMs = 100;
constexpr int maxAttempts = 20;

struct Waiting
{
    model::CSSFilePtr file;
    int attempts = 0;
};

struct State
{
    QList<Waiting> waiting; // main thread only
    bool checkScheduled = false;
    // Batches handed to the freeing thread and not yet freed.
    std::atomic<int> freeing = 0;
    QThreadPool pool;
};

State &state()
{
    static State *const created = [] {
        // Lives until the process ends; the application's last act waits for
        // its thread (see waitForDone()).
        auto *made = new State;
        made->pool.setMaxThreadCount(1);
        made->pool.setExpiryTimeout(10000);
        qAddPostRoutine(waitForDone);
        return made;
    }();
    return *created;
}

bool isMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// Nothing on the main thread can reach file, nor has anything queued for it.
bool isUnreachable(const model::CSSFilePtr &file)
{
    return file.use_count() == 1 && !file->hasPendingChanges() && !file->isAutoSavePending();
}

void scheduleCheck(int delayMs);

void check()
{
    State &disposal = state();
    disposal.checkScheduled = false;
    auto batch = std::make_shared<std::vector<model::CSSFilePtr>>();
    bool releasedHere = false;
    QList<Waiting> stillWaiting;
    for (Waiting &waiting : disposal.waiting) {
        if (isUnreachable(waiting.file)) {
            batch->push_back(std::move(waiting.file));
        } else if (++waiting.attempts >= maxAttempts) {
            waiting.file.reset();
            releasedHere = true;
        } else {
            stillWaiting.append(std::move(waiting));
        }
    }
    disposal.waiting = std::move(stillWaiting);
    if (releasedHere)
        platform::returnFreedMemoryLater();
    if (!batch->empty()) {
        ++disposal.freeing;
        disposal.pool.start([batch = std::move(batch)] {
            platform::giveWayToMainThread();
            // The last references: the files and the rulesets only they
            // held are destroyed here.
            batch->clear();
            platform::returnFreedMemory();
            --state().freeing;
        });
    }
    if (!disposal.waiting.isEmpty())
        scheduleCheck(retryDelayMs);
}

void scheduleCheck(int delayMs)
{
    State &disposal = state();
    if (disposal.checkScheduled)
        return;
    disposal.checkScheduled = true;
    platform::postToMain(QCoreApplication::instance(), delayMs, check);
}

} // namespace

void dispose(QList<model::CSSFilePtr> files)
{
    if (files.isEmpty())
        return;
    if (!isMainThread()) {
        files.clear();
        platform::returnFreedMemoryLater();
        return;
    }
    State &disposal = state();
    for (model::CSSFilePtr &file : files)
        disposal.waiting.append({std::move(file), 0});
    // The views that showed the files let go of them while handling the
    // change that dropped them, or on the next turn.
    scheduleCheck(0);
}

bool isIdle()
{
    State &disposal = state();
    return disposal.waiting.isEmpty() && disposal.freeing.load() == 0;
}

void waitForDone()
{
    State &disposal = state();
    // What still waits goes with the application, on its thread.
    if (isMainThread())
        disposal.waiting.clear();
    disposal.pool.waitForDone();
}

} // namespace velorin::workspace::FileDisposal
