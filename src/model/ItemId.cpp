#include "ItemId.h"

#include <atomic>

namespace velorin::model {

namespace {

constexpr quint64 BlockSize = 4096;

// The first number of the next block a thread may take; 0 stays the null id.
std::atomic<quint64> nextBlock{1};

// The thread's block: the next number to give and the end of the block.
struct Block
{
    quint64 next = 0;
    quint64 end = 0;
};
thread_local Block block;

} // namespace

ItemId ItemId::create()
{
    return createRange(1);
}

ItemId ItemId::createRange(quint32 count)
{
    Q_ASSERT(count >= 1);
    Block &mine = block; // looked up once
    if (mine.end - mine.next < count) {
        // A range longer than a block takes a block of its own size; the
        // rest of the thread's block is left unused.
        const quint64 size = qMax<quint64>(BlockSize, count);
        mine.next = nextBlock.fetch_add(size, std::memory_order_relaxed);
        mine.end = mine.next + size;
    }
    const quint64 first = mine.next;
    mine.next += count;
    return ItemId(first);
}

} // namespace velorin::model
