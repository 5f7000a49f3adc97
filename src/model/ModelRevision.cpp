#include "ModelRevision.h"

#include <atomic>

namespace velorin::model {

namespace {

// Relaxed ordering is enough: readers only compare the number for equality
// on the thread that made the change they care about.
std::atomic<quint64> revision{1};

} // namespace

quint64 modelRevision()
{
    return revision.load(std::memory_order_relaxed);
}

void advanceModelRevision()
{
    revision.fetch_add(1, std::memory_order_relaxed);
}

} // namespace velorin::model
