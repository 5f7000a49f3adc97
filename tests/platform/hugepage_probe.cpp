// Started by tst_memory: reports what the program sees after asking to be
// started again with a huge-page heap.

#include "platform/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Whether the mapping that holds address is advised for huge pages ("hg"
// among its flags in /proc/self/smaps).
bool advisedForHugePages(const void *address)
{
    const auto where = reinterpret_cast<unsigned long>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long begin = 0;
        unsigned long end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = begin <= where && where < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return (line + ' ').find(" hg ") != std::string::npos;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::printf("start\n");
    std::fflush(stdout);
    velorin::platform::restartWithHugePageHeap(argv);
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("tunables=%s\n", tunables ? tunables : "(none)");
    std::printf("between=%s\n", std::getenv("VELORIN_TUNABLES_BEFORE") ? "set" : "(none)");
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    std::printf("name=%s\n", name.c_str());
    std::string arguments;
    for (int i = 1; i < argc; ++i)
        arguments += std::string(i > 1 ? " " : "") + argv[i];
    std::printf("arguments=%s\n", arguments.c_str());
    constexpr std::size_t Large = std::size_t(64) << 20;
    char *block = static_cast<char *>(std::malloc(Large));
    std::memset(block, 1, 4096);
    std::printf("advised=%d\n", advisedForHugePages(block) ? 1 : 0);
    std::free(block);
    return 0;
}
