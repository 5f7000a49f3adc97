#include "CopyAhead.h"

#include "Text.h"

#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace velorin::platform {

struct CopyAhead::Job
{
    // What to copy: the text is held, so that its characters stay where
    // they are and their address names them.
    QString source;
    qsizetype from = 0;
    qsizetype count = 0;

    enum class State {
        Waiting, // for a thread of the pool
        Copying,
        Done,
        Abandoned, // dropped, or taken before it began: it is not made
    };
    mutable std::mutex mutex;
    mutable std::condition_variable finished;
    State state = State::Waiting;
    QString copy; // its room made by start(), filled by the pool's thread

    bool isOver() const { return state == State::Done || state == State::Abandoned; }
    // A copy no thread has begun is never made; whether it was such. Under
    // the mutex.
    bool abandonIfWaiting()
    {
        if (state != State::Waiting)
            return false;
        state = State::Abandoned;
        finished.notify_all();
        return true;
    }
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
    // Its room is asked for here: the C library then serves it from the
    // calling thread's heap, whose freed memory is mostly in RAM already,
    // where a thread of the pool would be given fresh pages, each a page
    // fault when the copy first writes it.
    job->copy = roomToGrowFor(count);
    m_job = job;
    // The global pool: its threads run at the main thread's priority, so
    // that on a busy machine the copy is still done before the user types.
    QThreadPool::globalInstance()->start([job = std::move(job)] {
        {
            const std::lock_guard lock(job->mutex);
            if (job->state != Job::State::Waiting)
                return;
            job->state = Job::State::Copying;
        }
        // Only this thread touches the copy until it is done.
        job->copy.append(QStringView(job->source).sliced(job->from, job->count));
        const std::lock_guard lock(job->mutex);
        job->state = Job::State::Done;
        job->finished.notify_all();
        // A copy nobody takes any more is freed here, off the main thread,
        // when the last holder lets go.
    });
}

std::optional<QString> CopyAhead::take(const QString &text, qsizetype from, qsizetype count)
{
    if (!isFor(text, from, count))
        return std::nullopt;
    const std::shared_ptr<Job> job = std::exchange(m_job, nullptr);
    std::unique_lock lock(job->mutex);
    // Not begun: copied by the edit itself, at once, rather than after
    // whatever holds the pool's threads.
    if (job->abandonIfWaiting())
        return std::nullopt;
    job->finished.wait(lock, [&] { return job->isOver(); });
    if (job->state != Job::State::Done)
        return std::nullopt;
    return std::move(job->copy);
}

void CopyAhead::drop()
{
    if (!m_job)
        return;
    {
        const std::lock_guard lock(m_job->mutex);
        m_job->abandonIfWaiting();
    }
    // The source text, and a copy already made, go with the job; where the
    // copy is done, on the main thread, else on the pool's.
    m_job.reset();
}

bool CopyAhead::isUnderWay() const
{
    if (!m_job)
        return false;
    const std::lock_guard lock(m_job->mutex);
    return !m_job->isOver();
}

void CopyAhead::waitUntilDone() const
{
    if (!m_job)
        return;
    std::unique_lock lock(m_job->mutex);
    m_job->finished.wait(lock, [this] { return m_job->isOver(); });
}

} // namespace velorin::platform
