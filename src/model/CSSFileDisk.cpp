#include "CSSFile.h"

#include "BackgroundSave.h"
#include "CSSFileWritten.h"
#include "CSSParser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

// The file on disk: reading it again, telling another program's version,
// saving (at once or on another thread), auto-save and revert.

namespace velorin::model {

namespace {

QString otherVersionKept()
{
    return QCoreApplication::translate("velorin::model::CSSFile",
                                       "Another application changed the file. Auto-save "
                                       "does not overwrite that version.");
}

// Anything at path, a link that leads nowhere excepted.
bool somethingAt(const QString &path)
{
    return QFileInfo::exists(path);
}

} // namespace

void CSSFile::takeDiskVersion(platform::TextFile::Contents contents, const QByteArray &utf8)
{
    m_unreadableOnDisk.reset();
    m_unreadableStamp.reset();
    m_otherVersionOnDisk = false;
    m_otherVersionStamp.reset();
    m_originalContent = utf8.isNull() ? KeptText(contents.text) : KeptText(contents.text, utf8);
    ++m_diskVersion;
    m_written->original.forget();
    forgetWrittenAsRead();
    m_diskStamp = contents.stamp;
    m_lineEnds = m_originalContent.breaksWithCrLf() ? LineEnds::CrLf : LineEnds::Lf;
}

bool CSSFile::mayDifferOnDisk(const std::optional<platform::FileStamp> &current) const
{
    return !current || !m_diskStamp || !current->sameVersion(*m_diskStamp) || m_diskStamp->recent;
}

CSSFile::DiskChange CSSFile::diskChange()
{
    const QString path = m_url.toLocalFile();
    const std::optional<platform::FileStamp> current = platform::TextFile::stamp(path);
    if (!current) {
        // Something that is no file (a folder, say) cannot be overwritten:
        // the write fails and says why.
        if (somethingAt(path))
            return DiskChange::None;
        return m_diskStamp ? DiskChange::Removed : DiskChange::None;
    }
    if (!mayDifferOnDisk(current))
        return DiskChange::None;
    const std::optional<platform::TextFile::Contents> contents = platform::TextFile::read(path);
    if (!contents || !m_originalContent.equals(contents->text))
        return DiskChange::Modified;
    // The same text under a new stamp: the next check needs no read.
    m_diskStamp = contents->stamp;
    return DiskChange::None;
}

void CSSFile::checkDiskInBackground(std::function<void(DiskChange)> done)
{
    const QString path = m_url.toLocalFile();
    const std::optional<platform::FileStamp> current = platform::TextFile::stamp(path);
    if (!current || !mayDifferOnDisk(current)) {
        done(diskChange());
        return;
    }
    // Only the text can tell: read and compared there, with the kept text
    // (its bytes shared, only read).
    const QPointer<CSSFile> self(this);
    QThreadPool::globalInstance()->start(
        [self, path, kept = m_originalContent, version = m_diskVersion, done = std::move(done)]() mutable {
            const std::optional<platform::TextFile::Contents> contents = platform::TextFile::read(path);
            const bool same = contents && kept.equals(contents->text);
            const std::optional<platform::FileStamp> stamp =
                same ? std::optional<platform::FileStamp>(contents->stamp) : std::nullopt;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, same, stamp, version, done = std::move(done)] {
                    if (!self)
                        return;
                    if (self->m_diskVersion != version) {
                        self->checkDiskInBackground(done);
                        return;
                    }
                    if (!same) {
                        done(DiskChange::Modified);
                        return;
                    }
                    // The same text under a new stamp: the next check needs no read.
                    self->m_diskStamp = stamp;
                    done(DiskChange::None);
                },
                Qt::QueuedConnection);
        });
}

bool CSSFile::reloadIfChangedOnDisk()
{
    // A running save's end tells what is on disk.
    if (m_runningSave)
        return false;
    const QString path = m_url.toLocalFile();
    const std::optional<platform::FileStamp> current = platform::TextFile::stamp(path);
    if (!mayDifferOnDisk(current)) {
        // The version last read or written is back.
        setUnreadableOnDisk(std::nullopt, std::nullopt);
        setOtherVersionOnDisk(false, std::nullopt);
        return false;
    }
    // Unsaved work keeps the file as it is whatever the text: the version
    // last read or written by its stamp, though the stamp is too recent to
    // be sure, is not read to find out (a save reads it before it writes).
    if (hasPendingChanges() && !isChangedOnDisk() && current && m_diskStamp && current->sameVersion(*m_diskStamp))
        return false;
    // The other version found before, untouched since: not read again.
    const auto foundBefore = [&current](const std::optional<platform::FileStamp> &stamp) {
        return current && stamp && current->sameVersion(*stamp) && !stamp->recent;
    };
    if ((m_unreadableOnDisk && foundBefore(m_unreadableStamp))
        || (m_otherVersionOnDisk && hasPendingChanges() && foundBefore(m_otherVersionStamp)))
        return false;
    // Unsaved work is not thrown away for another program's version; it is
    // only read to tell whether it is another version.
    platform::TextFile::ReadResult read = platform::TextFile::readText(path);
    if (!read.contents) {
        // Gone, or no file any more: the workspace's own concern. Text that
        // cannot be read is shown as the version last read, marked, so that
        // nobody takes it for what is on disk.
        if (read.failure == platform::TextFile::ReadFailure::NotText
            || read.failure == platform::TextFile::ReadFailure::CannotRead) {
            setOtherVersionOnDisk(false, std::nullopt);
            setUnreadableOnDisk(read.failure, current);
        }
        return false;
    }
    platform::TextFile::Contents &contents = *read.contents;
    if (m_originalContent.equals(contents.text)) {
        m_diskStamp = contents.stamp;
        setUnreadableOnDisk(std::nullopt, std::nullopt);
        setOtherVersionOnDisk(false, std::nullopt);
        return false;
    }
    if (hasPendingChanges()) {
        // The edits, and what is being typed, stay; the file is marked at
        // once, and a save asks before it overwrites the other version.
        setUnreadableOnDisk(std::nullopt, std::nullopt);
        setOtherVersionOnDisk(true, contents.stamp);
        return false;
    }
    CSSParseResult parsed = CSSParser::parseFull(contents.text);
    const bool wasMarked = isChangedOnDisk();
    takeDiskVersion(std::move(contents), parsed.utf8);
    const QPointer<CSSFile> alive(this);
    setRulesets(std::move(parsed.rulesets));
    if (!alive)
        return true;
    setHeaderComments(std::move(parsed.headerComments));
    if (!alive)
        return true;
    setTrailerComments(std::move(parsed.trailerComments));
    if (alive && wasMarked)
        Q_EMIT changed();
    if (alive)
        Q_EMIT reverted();
    return true;
}

void CSSFile::setUnreadableOnDisk(std::optional<platform::TextFile::ReadFailure> failure,
                                  std::optional<platform::FileStamp> stamp)
{
    m_unreadableStamp = failure ? stamp : std::nullopt;
    if (m_unreadableOnDisk == failure)
        return;
    m_unreadableOnDisk = failure;
    Q_EMIT changed();
}

void CSSFile::setOtherVersionOnDisk(bool other, std::optional<platform::FileStamp> stamp)
{
    m_otherVersionStamp = other ? stamp : std::nullopt;
    if (m_otherVersionOnDisk == other)
        return;
    m_otherVersionOnDisk = other;
    Q_EMIT changed();
}

void CSSFile::noteWrittenOnDisk()
{
    const bool wasMarked = isChangedOnDisk();
    m_unreadableOnDisk.reset();
    m_unreadableStamp.reset();
    m_otherVersionOnDisk = false;
    m_otherVersionStamp.reset();
    if (m_missingOnDisk || !wasMarked) {
        setMissingOnDisk(false);
        return;
    }
    m_vanishedFolder.reset();
    Q_EMIT changed();
}

void CSSFile::setMissingOnDisk(bool missing)
{
    if (!missing)
        m_vanishedFolder.reset();
    if (m_missingOnDisk == missing)
        return;
    m_missingOnDisk = missing;
    // Nothing is there to be unreadable; announced with the flip.
    if (missing) {
        m_unreadableOnDisk.reset();
        m_unreadableStamp.reset();
        m_otherVersionOnDisk = false;
        m_otherVersionStamp.reset();
    }
    Q_EMIT changed();
}

std::optional<QString> CSSFile::save()
{
    finishSaving();
    // What is on disk as the save begins is what it may replace: a version
    // another program writes while the text is written stays (the callers
    // asked about any change made before).
    const platform::TextFile::ExpectedVersion replacing = expectedVersion(Replacing::CurrentVersion);
    KeptText text(diskText());
    const platform::TextFile::WriteResult written =
        platform::TextFile::writeAtomically(m_url.toLocalFile(), text.toUtf8(), replacing);
    if (written.error)
        return written.error;

    m_originalContent = std::move(text);
    ++m_diskVersion;
    // The kept pieces are what was written.
    m_written->original.matchAll(m_written->text());
    // The writer's own text: what it makes of it is the text again.
    forgetWrittenAsRead();
    m_writtenAsReadIsOriginal = true;
    m_diskStamp = written.stamp;
    m_autoSaveFailureReported = false;
    queueStep([this] { setHasUnsavedChanges(false); });
    // Last: a slot may drop the file.
    const QPointer<CSSFile> alive(this);
    noteWrittenOnDisk();
    if (alive)
        Q_EMIT saved();
    return std::nullopt;
}

bool CSSFile::savesInBackground() const
{
    return qMax(m_originalContent.size(), m_written->made ? m_written->text().size() : 0) >= BackgroundSaveUnits;
}

void CSSFile::saveInBackground(SaveDone done, Replacing replacing)
{
    if (m_runningSave) {
        // Once the running write has ended, the version on disk should be
        // the one it wrote, or else the one known before it.
        m_saveQueued = true;
        m_queuedSaveDone.push_back(std::move(done));
        return;
    }
    startBackgroundSave({std::move(done)}, replacing);
}

platform::TextFile::ExpectedVersion CSSFile::expectedVersion(Replacing replacing) const
{
    if (replacing == Replacing::KnownVersion && m_diskStamp)
        return {m_diskStamp};
    return {platform::TextFile::stamp(m_url.toLocalFile())};
}

void CSSFile::startBackgroundSave(std::vector<SaveDone> done, Replacing replacing)
{
    Written &written = updateWritten();
    written.saving.matchAll(written.text());
    m_runningSaveDone = std::move(done);
    // The pieces share their texts, which are never changed in place: the
    // copy is read there while edits replace pieces here. The call posted
    // when the write ends runs on this thread, once m_runningSave holds the
    // job.
    m_runningSave = BackgroundSave::start(this, written.text(), m_url.toLocalFile(), expectedVersion(replacing),
                                          [this](const std::shared_ptr<BackgroundSave> &job) {
                                              if (m_runningSave == job)
                                                  finishBackgroundSave();
                                          });
}

void CSSFile::finishSaving()
{
    while (m_runningSave)
        finishBackgroundSave();
}

void CSSFile::finishBackgroundSave()
{
    const std::shared_ptr<BackgroundSave> job = std::exchange(m_runningSave, nullptr);
    job->waitUntilDone();
    const std::vector<SaveDone> done = std::exchange(m_runningSaveDone, {});
    const SaveResult result{job->result().error, job->result().changedMeanwhile};
    const std::optional<QString> &error = result.error;
    Written &written = *m_written;
    if (!error) {
        // The texts let go are as large as the file: freed there.
        QThreadPool::globalInstance()->start([previous = std::exchange(m_originalContent, job->takeText()),
                                              previousAsRead = std::exchange(m_writtenAsRead, std::nullopt)] {});
        ++m_diskVersion;
        // How the text stands against what was written: kept since the
        // write began.
        written.original = written.saving;
        forgetWrittenAsRead();
        m_writtenAsReadIsOriginal = true;
        m_diskStamp = job->result().stamp;
        m_autoSaveFailureReported = false;
        // Clean unless edited since the text was taken.
        queueStep([this] { recomputeUnsavedChanges(); });
    }
    written.saving.forget();
    if (std::exchange(m_saveQueued, false))
        startBackgroundSave(std::exchange(m_queuedSaveDone, {}), Replacing::KnownVersion);
    const QPointer<CSSFile> alive(this);
    if (!error) {
        noteWrittenOnDisk();
        if (alive)
            Q_EMIT saved();
    }
    for (const SaveDone &tell : done) {
        if (!alive)
            return;
        if (tell)
            tell(result);
    }
}

void CSSFile::holdAutoSave()
{
    ++m_autoSaveHolds;
}

void CSSFile::releaseAutoSave()
{
    if (m_autoSaveHolds == 0 || --m_autoSaveHolds > 0 || !std::exchange(m_autoSaveDue, false))
        return;
    // What the edit left decides: taken back, there is nothing to save.
    markChanged();
}

void CSSFile::holdInput()
{
    ++m_inputHolds;
}

void CSSFile::releaseInput()
{
    if (m_inputHolds == 0 || --m_inputHolds > 0)
        return;
    Q_EMIT inputFinished();
}

void CSSFile::commitPendingInput()
{
    Q_EMIT inputCommitRequested();
}

void CSSFile::autoSave()
{
    if (m_autoSaveHolds > 0) {
        m_autoSaveDue = true;
        return;
    }
    QString reason;
    switch (diskChange()) {
    case DiskChange::Modified:
        reason = otherVersionKept();
        break;
    case DiskChange::Removed:
        reason = tr("Another application deleted or moved the file. Auto-save does not write it again.");
        break;
    case DiskChange::None:
        // A failed write leaves the file dirty; the next edit that finds it
        // dirty tries again.
        if (savesInBackground()) {
            // Another program may write the file while it is written: then
            // nothing is replaced, as when it wrote before.
            saveInBackground(
                [this](const SaveResult &result) {
                    if (result.changedOnDisk)
                        reportAutoSaveFailure(otherVersionKept());
                    else if (result.error)
                        reportAutoSaveFailure(*result.error);
                },
                Replacing::KnownVersion);
            return;
        }
        if (std::optional<QString> error = save())
            reason = std::move(*error);
        else
            return;
        break;
    }
    reportAutoSaveFailure(reason);
}

void CSSFile::reportAutoSaveFailure(const QString &reason)
{
    if (m_autoSaveFailureReported)
        return;
    m_autoSaveFailureReported = true;
    Q_EMIT autoSaveFailed(reason);
}

void CSSFile::revert()
{
    // The version on disk once a running save has written it.
    finishSaving();
    // The saved version is the one on disk, which another program may have
    // changed since it was read.
    std::optional<platform::TextFile::Contents> contents = platform::TextFile::read(m_url.toLocalFile());
    // Shared so the queued step stays copyable.
    const QString text = contents ? contents->text : m_originalContent.toString();
    auto parsed = std::make_shared<CSSParseResult>(CSSParser::parseFull(text));
    if (contents)
        takeDiskVersion(std::move(*contents), parsed->utf8);
    queueStep([this, parsed] {
        const QPointer<CSSFile> alive(this);
        setRulesets(std::move(parsed->rulesets));
        if (!alive)
            return;
        setHeaderComments(std::move(parsed->headerComments));
        setTrailerComments(std::move(parsed->trailerComments));
        setHasUnsavedChanges(false);
        if (alive)
            Q_EMIT reverted();
    });
}

void CSSFile::cancelAutoSave()
{
    m_autoSaveCancelled = true;
    m_autoSaveTimer.stop();
}

} // namespace velorin::model
