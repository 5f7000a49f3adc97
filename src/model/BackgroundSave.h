#pragma once

// A file's save running on another thread, so that saving a large file does
// not stall the window: the text is written atomically on the global thread
// pool, and what was written and how it went are handed back under a mutex.
// The caller keeps the job (shared with the writing thread) until it has
// taken the outcome.

#include "KeptText.h"
#include "WrittenPieces.h"
#include "platform/TextFile.h"

#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <functional>
#include <memory>

class QObject;

namespace velorin::model {

class BackgroundSave
{
public:
    using Written = std::function<void(const std::shared_ptr<BackgroundSave> &job)>;

    // Writes the text of pieces (a copy, read there while the caller's own
    // pieces are replaced) to path, replacing only the version expected
    // there (see TextFile::writeAtomically()). Once written, written(job) is
    // posted to context's thread before the job counts as done: a context
    // that waits for done before it is destroyed drops the posted call with
    // it.
    static std::shared_ptr<BackgroundSave> start(QObject *context, WrittenPieces pieces, const QString &path,
                                                 platform::TextFile::ExpectedVersion replacing, Written written);

    // Blocks until the write has ended; after it, result() and takeText()
    // may be read.
    void waitUntilDone();

    const platform::TextFile::WriteResult &result() const { return m_result; }
    // The text that was written, taken out of the job.
    KeptText takeText() { return std::move(m_text); }

private:
    QMutex m_mutex;
    QWaitCondition m_ended;
    bool m_done = false;
    platform::TextFile::WriteResult m_result;
    KeptText m_text;
};

} // namespace velorin::model
