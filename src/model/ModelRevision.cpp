#include "ModelRevision.h"

#include <atomic>

namespace velorin::model {

namespace {

// Relaxed ordering is enough: readers only compare the number for equality
// on the thread that made the change they care about.
std::atomic<quint64> revision{1};
std::atomic<quint64> outline{1};
thread_local int unobservedDepth = 0;

void advance(std::atomic<quint64> &count)
{
    if (unobservedDepth == 0)
        count.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

quint64 modelRevision()
{
    return revision.load(std::memory_order_relaxed);
}

void advanceModelRevision()
{
    advance(revision);
}

quint64 outlineRevision()
{
    return outline.load(std::memory_order_relaxed);
}

void advanceOutlineRevision()
{
    advance(outline);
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
