#include "ModelRevision.h"

#include <atomic>

namespace velorin::model {

namespace {

// Relaxed ordering is enough: readers only compare the number for equality
// on the thread that made the change they care about.
std::atomic<quint64> revision{1};
std::atomic<quint64> outline{1};
thread_local int unobservedDepth = 0;

} // namespace

quint64 modelRevision()
{
    return revision.load(std::memory_order_relaxed);
}

void advanceModelRevision()
{
    if (unobservedDepth > 0)
        return;
    revision.fetch_add(1, std::memory_order_relaxed);
}

quint64 outlineRevision()
{
    return outline.load(std::memory_order_relaxed);
}

void advanceOutlineRevision()
{
    if (unobservedDepth > 0)
        return;
    outline.fetch_add(1, std::memory_order_relaxed);
}

UnobservedWrites::UnobservedWrites()
{
    ++unobservedDepth;
}

UnobservedWrites::~UnobservedWrites()
{
    --unobservedDepth;
}

} // namespace velorin::model
