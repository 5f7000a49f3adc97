#include "ItemId.h"

#include <atomic>

namespace velorin::model {

namespace {

constexpr quint64 BlockSize = 4096;

// The first number of the next block a thread may take; 0 stays the null id.
std::atomic<quint64> nextBlock{1};

} // namespace

ItemId ItemId::create()
{
    thread_local quint64 next = 0;
    thread_local quint64 end = 0;
    if (next == end) {
        next = nextBlock.fetch_add(BlockSize, std::memory_order_relaxed);
        end = next + BlockSize;
    }
    return ItemId(next++);
}

} // namespace velorin::model
