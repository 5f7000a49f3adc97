#pragma once

#include <QtGlobal>

#include <sys/mman.h>

#include <cstdint>

namespace velorin::platform {

// A large text written into fresh memory costs a page fault for each 4 KiB
// page, and on these machines a fault takes longer than writing the page.
// Asking for huge pages where the system gives them on request makes that
// one fault per 2 MiB. Only the whole huge pages inside [data, data + bytes)
// are asked for, and only for several of them: for memory the caller is
// about to fill.
inline void adviseHugePages(void *data, qsizetype bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;
    if (bytes < qsizetype(4 * HugePage))
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t end = (start + std::uintptr_t(bytes)) & ~(HugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // advice only: failure is harmless
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

} // namespace velorin::platform
