#include "Memory.h"

#include "MainQueue.h"

#include <QCoreApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velorin::platform {

namespace {

bool requested = false;

} // namespace

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void returnFreedMemoryLater()
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        returnFreedMemory();
        return;
    }
    if (requested)
        return;
    requested = true;
    postToMain(application, [] {
        requested = false;
        returnFreedMemory();
    });
}

} // namespace velorin::platform
