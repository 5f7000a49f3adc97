#include "ModelRevision.h"

#include "UnobservedWrites.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <vector>

namespace velorin::model {

namespace {

// Relaxed ordering is enough: readers only compare the number for equality
// on the thread that made the change they care about.
std::atomic<quint64> revision{1};
std::atomic<quint64> outline{1};

// Typing writes a handful of rulesets a turn; a bulk edit that writes more
// than this many between two readings makes its readers start afresh, which
// costs them what the bulk edit costs anyway.
constexpr size_t RulesetWriteLogCapacity = 1 << 16;

// Main thread only.
struct RulesetWriteLog
{
    quint64 first = 0; // the position of ids[0]
    std::vector<ItemId> ids;
};

RulesetWriteLog &rulesetWriteLog()
{
    static RulesetWriteLog log;
    return log;
}

std::atomic<quint64> offMainThreadWrites{0};

bool onMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void advance(std::atomic<quint64> &count)
{
    if (!UnobservedWrites::isActive())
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

quint64 rulesetWriteLogEnd()
{
    const RulesetWriteLog &log = rulesetWriteLog();
    return log.first + log.ids.size();
}

bool forEachRulesetWrittenSince(quint64 position, quint64 offMainThread, const std::function<void(ItemId)> &each)
{
    const RulesetWriteLog &log = rulesetWriteLog();
    if (position < log.first || position > log.first + log.ids.size()
        || offMainThread != offMainThreadWrites.load(std::memory_order_relaxed)) {
        return false;
    }
    for (size_t i = size_t(position - log.first); i < log.ids.size(); ++i)
        each(log.ids[i]);
    return true;
}

quint64 rulesetWritesOffMainThread()
{
    return offMainThreadWrites.load(std::memory_order_relaxed);
}

void noteRulesetWritten(ItemId id)
{
    if (UnobservedWrites::isActive())
        return;
    if (!onMainThread()) {
        offMainThreadWrites.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    RulesetWriteLog &log = rulesetWriteLog();
    if (log.ids.size() == RulesetWriteLogCapacity) {
        log.first += log.ids.size();
        log.ids.clear();
    }
    log.ids.push_back(id);
}

} // namespace velorin::model
