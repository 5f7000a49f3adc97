#include "ItemId.h"

#include <atomic>

namespace velorin::model {

namespace {

constexpr quint64 BlockSize = 4096;

// The first number of the next block a thread may take; 0 stays the null id.
std::atomic<quint64> nextBlock{1};

thread_local quint64 next = 0;
thread_local quint64 end = 0;

} // namespace

ItemId ItemId::create()
{
    return createRange(1);
}

ItemId ItemId::createRange(quint32 count)
{
    Q_ASSERT(count >= 1);
    if (end - next < count) {
        // A range longer than a block takes a block of its own size; the
        // rest of the thread's block is left unused.
        const quint64 size = qMax<quint64>(BlockSize, count);
        next = nextBlock.fetch_add(size, std::memory_order_relaxed);
        end = next + size;
    }
    const quint64 first = next;
    next += count;
    return ItemId(first);
}

} // namespace velorin::model
