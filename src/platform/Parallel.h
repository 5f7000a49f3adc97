#pragma once

#include <functional>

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
// main thread. Background work (walking, reading, parsing, freeing) then
// leaves a processor to the main thread, which draws the windows, as soon
// as that one has something to do: with every core busy reading a large
// file, the main thread would otherwise wait its turn for tens of
// milliseconds. Cheap after the first call on a thread; does nothing where
// the system offers no such priority.
void giveWayToMainThread();

} // namespace velorin::platform
