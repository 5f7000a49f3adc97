#include "CSSFile.h"

#include "AppPreferences.h"
#include "CSSParser.h"
#include "platform/MainQueue.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QFileInfo>
#include <QPointer>


namespace velorin::model {

namespace {

constexpr int autoSaveDelayMs = 1000;

// text with every LF that follows no CR made CR LF. The writer's own line
// breaks are LF, while comments and raw blocks keep the CR LF they were read
// with; both come out as CR LF.
// Written into result's allocation when it can hold the text, as the
// writer does.
QString withCrLf(const QString &text, QString result = QString())
{
    result.resize(0); // keeps the allocation
    result.reserve(text.size() + text.size() / 16);
    const QStringView view(text);
    qsizetype start = 0;
    for (qsizetype lineFeed = view.indexOf(u'\n'); lineFeed >= 0; lineFeed = view.indexOf(u'\n', start)) {
        result.append(view.sliced(start, lineFeed - start));
        result.append(lineFeed > 0 && view[lineFeed - 1] == u'\r' ? QStringView(u"\n") : QStringView(u"\r\n"));
        start = lineFeed + 1;
    }
    result.append(view.sliced(start));
    return result;
}

// Anything at path, a link that leads nowhere excepted.
bool somethingAt(const QString &path)
{
    return QFileInfo::exists(path);
}

} // namespace

CSSFile::CSSFile(QUrl url, CSSRulesetList rulesets, QString originalContent)
    : CSSFile(std::move(url), std::move(rulesets), KeptText(originalContent))
{
}

CSSFile::CSSFile(QUrl url, CSSRulesetList rulesets, KeptText originalContent)
    : m_id(platform::createUuid())
    , m_url(std::move(url))
    , m_rulesets(std::move(rulesets))
    , m_originalContent(std::move(originalContent))
    , m_lineEnds(m_originalContent.breaksWithCrLf() ? LineEnds::CrLf : LineEnds::Lf)
{
    m_autoSaveTimer.setSingleShot(true);
    m_autoSaveTimer.setInterval(autoSaveDelayMs);
    connect(&m_autoSaveTimer, &QTimer::timeout, this, &CSSFile::autoSave);
    // A parse counts no writes: a value derived from an earlier file at
    // this address must not pass for this one's.
    advanceModelRevision();
    advanceOutlineRevision();
}

std::shared_ptr<CSSFile> CSSFile::load(const QUrl &url, const QString &content)
{
    CSSParseResult parsed = CSSParser::parseFull(content);
    // The declarations point into the parse's UTF-8 text: the kept text
    // shares it.
    auto file = std::make_shared<CSSFile>(url, CSSRulesetList(), KeptText(content, parsed.utf8));
    file->m_rulesets = std::move(parsed.rulesets);
    file->m_headerComments = std::move(parsed.headerComments);
    file->m_trailerComments = std::move(parsed.trailerComments);
    return file;
}

QString CSSFile::name() const
{
    return m_url.fileName();
}

void CSSFile::setRulesets(CSSRulesetList rulesets)
{
    m_rulesets = std::move(rulesets);
    advanceModelRevision();
    advanceOutlineRevision();
    Q_EMIT changed();
}

void CSSFile::setHasUnsavedChanges(bool hasUnsavedChanges)
{
    const bool flips = m_hasUnsavedChanges != hasUnsavedChanges;
    m_hasUnsavedChanges = hasUnsavedChanges;
    // A slot may drop the last owner of the file.
    const QPointer<CSSFile> alive(this);
    Q_EMIT changed();
    if (flips && alive)
        Q_EMIT dirtyChanged(hasUnsavedChanges);
}

template<typename Function>
quint64 CSSFile::queueStep(Function &&fn)
{
    m_queuedSteps.append(std::function<void()>(std::forward<Function>(fn)));
    platform::postToMain(this, [this] { runNextQueuedStep(); });
    return ++m_lastQueuedStep;
}

void CSSFile::runNextQueuedStep()
{
    if (m_settledSteps > 0) {
        --m_settledSteps;
        return;
    }
    if (m_queuedSteps.isEmpty())
        return;
    // Taken out first: the step may queue others, or drop the file.
    const std::function<void()> step = m_queuedSteps.takeFirst();
    step();
}

void CSSFile::settle()
{
    const QPointer<CSSFile> alive(this);
    while (alive && !m_queuedSteps.isEmpty()) {
        ++m_settledSteps;
        const std::function<void()> step = m_queuedSteps.takeFirst();
        step();
    }
}

void CSSFile::markChanged()
{
    if (m_queuedRecomputeStep != 0 && m_queuedRecomputeStep == m_lastQueuedStep)
        return;
    const quint64 step = m_lastQueuedStep + 1;
    m_queuedRecomputeStep = queueStep([this, step] {
        if (m_queuedRecomputeStep == step)
            m_queuedRecomputeStep = 0;
        recomputeUnsavedChanges();
    });
}

void CSSFile::recomputeUnsavedChanges()
{
    // The text is generated into one buffer kept for the next recomputation
    // of any file, so that an edit of a large file costs no fresh pages
    // (page faults cost more than writing the text). Recomputation runs on
    // the main thread only.
    constexpr qsizetype LargestKeptBuffer = 16 * 1024 * 1024; // UTF-16 units
    static QString crLfBuffer; // the text with CR LF line ends, for files written so
    bool dirty = false;
    {
        const QString generated = generateCSSForComparison();
        if (m_lineEnds == LineEnds::CrLf) {
            crLfBuffer = withCrLf(generated, std::move(crLfBuffer));
            dirty = !m_originalContent.sameUnicodeText(crLfBuffer) && !isWrittenAsRead(crLfBuffer);
        } else {
            dirty = !m_originalContent.sameUnicodeText(generated) && !isWrittenAsRead(generated);
        }
    }
    if (crLfBuffer.capacity() > LargestKeptBuffer)
        crLfBuffer = QString();
    const QPointer<CSSFile> alive(this);
    setHasUnsavedChanges(dirty);
    if (!alive)
        return;
    // Starting an active timer again restarts it: a series of edits saves
    // once, a second after the last one.
    if (dirty && !m_autoSaveCancelled && AppPreferences::shared().autoSave()) {
        if (m_autoSaveHolds > 0)
            m_autoSaveDue = true;
        else
            m_autoSaveTimer.start();
    }
}

bool CSSFile::isWrittenAsRead(QStringView text)
{
    if (!m_writtenAsRead && !m_writtenAsReadIsOriginal) {
        // The file as it was read, made again from its text: the model then
        // is not at hand any more.
        const std::shared_ptr<CSSFile> asRead = load(m_url, m_originalContent.toString());
        QString written = asRead->generateCSS();
        if (m_lineEnds == LineEnds::CrLf)
            written = withCrLf(written);
        if (m_originalContent.sameUnicodeText(written))
            m_writtenAsReadIsOriginal = true;
        else
            m_writtenAsRead = KeptText(written);
    }
    return m_writtenAsRead && m_writtenAsRead->sameUnicodeText(text);
}

void CSSFile::forgetWrittenAsRead()
{
    m_writtenAsRead.reset();
    m_writtenAsReadIsOriginal = false;
}

QString CSSFile::diskText() const
{
    // Saves run on the main thread, right after edits that the
    // unsaved-changes check has just generated.
    if (m_lineEnds == LineEnds::CrLf)
        return withCrLf(generateCSSForComparison());
    return generateCSSForComparison();
}

void CSSFile::takeDiskVersion(platform::TextFile::Contents contents, const QByteArray &utf8)
{
    m_originalContent = utf8.isNull() ? KeptText(contents.text) : KeptText(contents.text, utf8);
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

bool CSSFile::reloadIfChangedOnDisk()
{
    if (hasPendingChanges())
        return false;
    const QString path = m_url.toLocalFile();
    if (!mayDifferOnDisk(platform::TextFile::stamp(path)))
        return false;
    std::optional<platform::TextFile::Contents> contents = platform::TextFile::read(path);
    if (!contents)
        return false;
    if (m_originalContent.equals(contents->text)) {
        m_diskStamp = contents->stamp;
        return false;
    }
    CSSParseResult parsed = CSSParser::parseFull(contents->text);
    takeDiskVersion(std::move(*contents), parsed.utf8);
    const QPointer<CSSFile> alive(this);
    setRulesets(std::move(parsed.rulesets));
    if (!alive)
        return true;
    setHeaderComments(std::move(parsed.headerComments));
    if (!alive)
        return true;
    setTrailerComments(std::move(parsed.trailerComments));
    if (alive)
        Q_EMIT reverted();
    return true;
}

void CSSFile::setMissingOnDisk(bool missing)
{
    if (!missing)
        m_vanishedFolder.reset();
    if (m_missingOnDisk == missing)
        return;
    m_missingOnDisk = missing;
    Q_EMIT changed();
}

std::optional<QString> CSSFile::save()
{
    KeptText text(diskText());
    const platform::TextFile::WriteResult written =
        platform::TextFile::writeAtomically(m_url.toLocalFile(), text.toUtf8());
    if (written.error)
        return written.error;

    m_originalContent = std::move(text);
    // The writer's own text: what it makes of it is the text again.
    forgetWrittenAsRead();
    m_writtenAsReadIsOriginal = true;
    m_diskStamp = written.stamp;
    m_autoSaveFailureReported = false;
    queueStep([this] { setHasUnsavedChanges(false); });
    // Last: a slot may drop the file.
    setMissingOnDisk(false);
    return std::nullopt;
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

void CSSFile::autoSave()
{
    if (m_autoSaveHolds > 0) {
        m_autoSaveDue = true;
        return;
    }
    QString reason;
    switch (diskChange()) {
    case DiskChange::Modified:
        reason = tr("Another application changed the file. Auto-save does not overwrite that version.");
        break;
    case DiskChange::Removed:
        reason = tr("Another application deleted or moved the file. Auto-save does not write it again.");
        break;
    case DiskChange::None:
        // A failed write leaves the file dirty; the next edit that finds it
        // dirty tries again.
        if (std::optional<QString> error = save())
            reason = std::move(*error);
        else
            return;
        break;
    }
    if (m_autoSaveFailureReported)
        return;
    m_autoSaveFailureReported = true;
    Q_EMIT autoSaveFailed(reason);
}

void CSSFile::revert()
{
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
