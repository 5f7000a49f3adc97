#pragma once

namespace velorin::platform {

// Gives the pages the heap holds free back to the system. The C library
// keeps freed memory for later allocations, so without this a closed folder
// of 50 MB would keep the process hundreds of megabytes larger. Does
// nothing where the C library offers no way to do it.
void returnFreedMemory();

// Gathers the small blocks freed since the last call into the free space
// around them, a step the C library otherwise takes for all of them at once,
// at the next large request or free or on returning memory: after hundreds of
// thousands of blocks were freed that is tens of milliseconds in one go.
// Called after each slice of a large structure is freed, the cost is paid a
// slice at a time. Does nothing where the C library has no such step.
void settleFreedMemory();

// returnFreedMemory() on the next turn of the event loop, once the views
// have let go of what was just dropped; requests made in one turn are
// served once. Without an application object, at once.
void returnFreedMemoryLater();

// returnFreedMemory() on another thread, delayMs after the call, so that the
// event loop does not wait while the C library walks its heaps (tens of
// milliseconds after a large text was dropped). Requests made before that
// one starts are served by it. Without an application object, at once.
void returnFreedMemoryInBackground(int delayMs);

// The memory the process holds in RAM now, in megabytes (0 where the system
// does not say).
double residentMegabytes();

// Called first thing in main(): starts the program once more, the same
// arguments and environment, with the C library told to ask the kernel for
// huge pages for its heap, which it can only be told before the program
// starts. A large stylesheet's model and its text view fill tens of
// megabytes of fresh memory, and on some machines a page fault for each
// 4 KiB page costs more than filling the page; with 2 MiB pages the same
// work takes a tenth less time. Returns (the program goes on as it is) where
// the system gives huge pages unasked or not at all, where the user set the C library's tunables
// for huge pages themselves, where a library is preloaded (another
// allocator, or a tool such as a memory checker, which would lose the
// program it started), or where starting again fails. In the started
// program the environment is put back as it was, so that programs it starts
// in turn run as they would have.
void restartWithHugePageHeap(char **argv);

// Called next in main(): fixes the C library's heap thresholds. Left to
// itself, it raises them each time a large block is freed, and then keeps
// up to 64 MiB freed at its heap's top instead of giving it back, and puts
// blocks of several megabytes among the small ones, where small blocks made
// later keep their pages when they go. With a 50 MB stylesheet that held
// 15-45 MB more, on the cards and after the code tab was left. Fixed,
// the top goes back as it is freed; blocks below LargeBlockBytes stay in
// the heap as they would once raised (the copies of a long value reuse the
// memory the last ones left).
constexpr long LargeBlockBytes = 32L * 1024 * 1024;
void fixHeapThresholds();

} // namespace velorin::platform
