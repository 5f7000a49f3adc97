#pragma once

#include <functional>

class QThreadPool;

namespace velorin::platform {

// Runs work(0) … work(count - 1), each once, on the calling thread and on
// those of the global thread pool that are idle now, and returns once all
// are done. The caller takes items too, so this never waits for a thread to
// become free: with the pool busy (a folder being read) it is a plain loop.
// work must be safe to run on several threads at once, for different items.
void forEachInParallel(int count, const std::function<void(int)> &work);

// How many items forEachInParallel() can run at the same time at most.
int parallelWidth();

// Lowers the calling thread's scheduling priority for good, unless it is the
// main thread. Work nobody waits for (a rescan the disk asked for, freeing)
// then leaves a processor to the main thread, which draws the windows, as
// soon as that one has something to do. For good: a thread may lower its own
// priority but not raise it again, so only threads that never run work
// somebody waits for may call this (those of backgroundPool(), or a pool of
// their own); work the main thread waits for (reading a folder being opened,
// a parse in sections, a save) must never run below the main thread's
// priority, or on a busy machine the window waits for the work it slowed.
// Cheap after the first call on a thread; does nothing where the system
// offers no such priority.
void giveWayToMainThread();

// Threads for work nobody waits for, apart from the global pool, whose
// threads also run work that somebody waits for: a task here may give way
// to the main thread (see giveWayToMainThread()).
QThreadPool &backgroundPool();

} // namespace velorin::platform
