#include "BackgroundSave.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QThreadPool>

#include <utility>

namespace velorin::model {

std::shared_ptr<BackgroundSave> BackgroundSave::start(QObject *context, WrittenPieces pieces, const QString &path,
                                                      platform::TextFile::ExpectedVersion replacing, Written written)
{
    auto job = std::make_shared<BackgroundSave>();
    QThreadPool::globalInstance()->start([job, pieces = std::move(pieces), path, replacing, context,
                                          written = std::move(written)] {
        KeptText text(pieces.text());
        platform::TextFile::WriteResult result = platform::TextFile::writeAtomically(path, text.toUtf8(), replacing);
        QMutexLocker lock(&job->m_mutex);
        job->m_result = std::move(result);
        job->m_text = std::move(text);
        // Posted before done is set: the context waits for done before
        // it is destroyed, and its destruction drops what was posted to it.
        QMetaObject::invokeMethod(
            context, [written, job] { written(job); }, Qt::QueuedConnection);
        job->m_done = true;
        job->m_ended.wakeAll();
    });
    return job;
}

void BackgroundSave::waitUntilDone()
{
    QMutexLocker lock(&m_mutex);
    while (!m_done)
        m_ended.wait(&m_mutex);
}

} // namespace velorin::model
