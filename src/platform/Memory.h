#pragma once

namespace velorin::platform {

// Gives the pages the heap holds free back to the system. The C library
// keeps freed memory for later allocations, so without this a closed folder
// of 50 MB would keep the process hundreds of megabytes larger. Does
// nothing where the C library offers no way to do it.
void returnFreedMemory();

// returnFreedMemory() on the next turn of the event loop, once the views
// have let go of what was just dropped; requests made in one turn are
// served once. Without an application object, at once.
void returnFreedMemoryLater();

} // namespace velorin::platform
