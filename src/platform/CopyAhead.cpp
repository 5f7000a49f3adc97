#include "CopyAhead.h"

#include "Text.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace velorin::platform {

struct CopyAhead::Job
{
    // What to copy: the text is held, so that its characters stay where
    // they are and their address names them.
    QString source;
    qsizetype from = 0;
    qsizetype count = 0;

    std::atomic<bool> dropped = false;
    mutable std::mutex mutex;
    mutable std::condition_variable finished;
    bool done = false;
    QString copy;
};

CopyAhead::~CopyAhead()
{
    drop();
}

CopyAhead &CopyAhead::operator=(CopyAhead &&other) noexcept
{
    if (this != &other) {
        drop();
        m_job = std::move(other.m_job);
    }
    return *this;
}

bool CopyAhead::isFor(const QString &text, qsizetype from, qsizetype count) const
{
    return m_job && m_job->source.constData() == text.constData() && m_job->from == from && m_job->count == count;
}

void CopyAhead::start(const QString &text, qsizetype from, qsizetype count)
{
    Q_ASSERT(from >= 0 && count >= 0 && from + count <= text.size());
    if (isFor(text, from, count))
        return;
    drop();
    auto job = std::make_shared<Job>();
    job->source = text;
    job->from = from;
    job->count = count;
    m_job = job;
    // The global pool: its threads run at the main thread's priority, so
    // that on a busy machine the copy is still done before the user types.
    QThreadPool::globalInstance()->start([job = std::move(job)] {
        QString copy;
        if (!job->dropped.load(std::memory_order_relaxed))
            copy = withRoomToGrow(QStringView(job->source).sliced(job->from, job->count));
        const std::lock_guard lock(job->mutex);
        job->copy = std::move(copy);
        job->done = true;
        job->finished.notify_all();
        // A copy nobody takes any more is freed here, off the main thread,
        // when the last holder lets go.
    });
}

std::optional<QString> CopyAhead::take(const QString &text, qsizetype from, qsizetype count)
{
    if (!isFor(text, from, count))
        return std::nullopt;
    std::optional<QString> copy;
    {
        const std::lock_guard lock(m_job->mutex);
        if (!m_job->done)
            return std::nullopt; // copied by the edit itself: not waited for
        copy = std::move(m_job->copy);
    }
    m_job.reset();
    return copy;
}

void CopyAhead::drop()
{
    if (!m_job)
        return;
    m_job->dropped.store(true, std::memory_order_relaxed);
    // The source text, and a copy already made, go with the job; where the
    // copy is done, on the main thread, else on the pool's.
    m_job.reset();
}

void CopyAhead::waitUntilDone() const
{
    if (!m_job)
        return;
    std::unique_lock lock(m_job->mutex);
    m_job->finished.wait(lock, [this] { return m_job->done; });
}

} // namespace velorin::platform
