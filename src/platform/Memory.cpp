#include "Memory.h"

#include "MainQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QThreadPool>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__GLIBC__) && defined(__linux__)
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#endif

namespace velorin::platform {

namespace {

bool requested = false;
bool requestedInBackground = false;

#if defined(__GLIBC__) && defined(__linux__)

constexpr const char *Tunables = "GLIBC_TUNABLES";
// Set only between the two starts: the tunables as they were before ("-"
// when there were none, "=" and the text when there were).
constexpr const char *TunablesBefore = "VELORIN_TUNABLES_BEFORE";

bool systemGivesHugePagesOnRequest()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(setting, modes);
    // "always [madvise] never": the bracketed mode is the one in force.
    // Under "always" the kernel gives them unasked, and the C library's
    // advice would change nothing.
    return modes.find("[madvise]") != std::string::npos;
}

void restoreTunables(const char *before)
{
    if (before[0] == '=')
        setenv(Tunables, before + 1, 1);
    else
        unsetenv(Tunables);
    unsetenv(TunablesBefore);
}

#endif

} // namespace

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void fixHeapThresholds()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(LargeBlockBytes));
#endif
}

void settleFreedMemory()
{
#if defined(__GLIBC__)
    // A request above the sizes kept per thread makes the C library gather
    // its freed small blocks first; the block itself goes straight back.
    // Through a volatile pointer, so that the pair is not optimized away.
    constexpr std::size_t largeRequest = 64 * 1024;
    void *volatile block = std::malloc(largeRequest);
    std::free(block);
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

void returnFreedMemoryInBackground(int delayMs)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        returnFreedMemory();
        return;
    }
    if (requestedInBackground)
        return;
    requestedInBackground = true;
    postToMain(application, delayMs, [] {
        requestedInBackground = false;
        QThreadPool::globalInstance()->start([] { returnFreedMemory(); });
    });
}

void restartWithHugePageHeap(char **argv)
{
#if defined(__GLIBC__) && defined(__linux__)
    if (const char *before = std::getenv(TunablesBefore)) {
        restoreTunables(before); // the second start
        return;
    }
    const char *tunables = std::getenv(Tunables);
    if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb"))
        return; // the user's own choice
    // Another allocator, or a tool that watches this one (a memory checker
    // would lose the program it was started on).
    if (const char *preloaded = std::getenv("LD_PRELOAD"); preloaded && *preloaded)
        return;
    if (!argv || !argv[0] || !systemGivesHugePagesOnRequest())
        return;
    const std::string before = tunables ? std::string("=") + tunables : std::string("-");
    const std::string wanted = tunables && *tunables ? std::string(tunables) + ":glibc.malloc.hugetlb=1"
                                                     : std::string("glibc.malloc.hugetlb=1");
    // Started by its own path: the system names a process after the file it
    // was started from, and "exe" is no name for a program to show in a
    // process list.
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0 || length >= ssize_t(sizeof program - 1))
        return;
    program[length] = '\0';
    setenv(TunablesBefore, before.c_str(), 1);
    setenv(Tunables, wanted.c_str(), 1);
    execv(program, argv);
    // Not started again: go on as this program.
    restoreTunables(before.c_str());
#else
    Q_UNUSED(argv);
#endif
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024) : 0;
}

} // namespace velorin::platform
