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

} // namespace velorin::platform
