#include "CSSFile.h"

#include "AppPreferences.h"
#include "CSSParser.h"
#include "platform/MainQueue.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QPointer>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace velorin::model {

namespace {

constexpr int autoSaveDelayMs = 1000;

bool isAscii(QStringView text, qsizetype index)
{
    return text[index].unicode() < 0x80;
}

// Equal stretches are skipped a block at a time with memcmp, which is several
// times faster than a loop over characters on a megabyte of text.
constexpr qsizetype comparisonBlock = 256;

qsizetype commonPrefixSize(QStringView a, QStringView b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype size = 0;
    while (size + comparisonBlock <= limit
           && std::memcmp(a.data() + size, b.data() + size, comparisonBlock * sizeof(QChar)) == 0) {
        size += comparisonBlock;
    }
    while (size < limit && a[size] == b[size])
        ++size;
    return size;
}

// At most limit characters.
qsizetype commonSuffixSize(QStringView a, QStringView b, qsizetype limit)
{
    const QChar *endA = a.data() + a.size();
    const QChar *endB = b.data() + b.size();
    qsizetype size = 0;
    while (size + comparisonBlock <= limit
           && std::memcmp(endA - size - comparisonBlock, endB - size - comparisonBlock,
                          comparisonBlock * sizeof(QChar)) == 0) {
        size += comparisonBlock;
    }
    while (size < limit && *(endA - size - 1) == *(endB - size - 1))
        ++size;
    return size;
}

// Equality as Unicode text, as platform::canonicallyEqual, but normalizing
// only the stretch where the two texts differ: a stylesheet of a megabyte
// with one accented letter would otherwise be normalized whole on every edit.
// Cutting both texts where they hold the same ASCII character is safe, since
// an ASCII character is never decomposed, never combines with what precedes
// it and stops combining marks from being reordered across it.
bool sameUnicodeText(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    qsizetype prefix = commonPrefixSize(a, b);
    // Cut before an ASCII character both texts have at the cut (or at an end).
    const auto cutsCleanly = [&](qsizetype index) {
        return (index == a.size() || isAscii(a, index)) && (index == b.size() || isAscii(b, index));
    };
    while (prefix > 0 && !cutsCleanly(prefix))
        --prefix;

    qsizetype suffix = commonSuffixSize(a, b, std::min(a.size(), b.size()) - prefix);
    // The common tail must start with an ASCII character.
    while (suffix > 0 && !isAscii(a, a.size() - suffix))
        --suffix;

    return platform::canonicallyEqual(a.sliced(prefix, a.size() - prefix - suffix),
                                      b.sliced(prefix, b.size() - prefix - suffix));
}

} // namespace

CSSFile::CSSFile(QUrl url, CSSRulesetList rulesets, QString originalContent)
    : m_id(platform::createUuid())
    , m_url(std::move(url))
    , m_rulesets(std::move(rulesets))
    , m_originalContent(std::move(originalContent))
{
    m_autoSaveTimer.setSingleShot(true);
    m_autoSaveTimer.setInterval(autoSaveDelayMs);
    // A failed auto-save leaves the file dirty; the next edit that finds it
    // dirty tries again.
    connect(&m_autoSaveTimer, &QTimer::timeout, this, [this] { std::ignore = save(); });
}

std::shared_ptr<CSSFile> CSSFile::load(const QUrl &url, const QString &content)
{
    CSSParseResult parsed = CSSParser::parseFull(content);
    auto file = std::make_shared<CSSFile>(url, std::move(parsed.rulesets), content);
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
    platform::postToMain(this, std::forward<Function>(fn));
    return ++m_lastQueuedStep;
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
    const bool dirty = !sameUnicodeText(generateCSS(), m_originalContent);
    const QPointer<CSSFile> alive(this);
    setHasUnsavedChanges(dirty);
    if (!alive)
        return;
    // Starting an active timer again restarts it: a series of edits saves
    // once, a second after the last one.
    if (dirty && !m_autoSaveCancelled && AppPreferences::shared().autoSave())
        m_autoSaveTimer.start();
}

std::optional<QString> CSSFile::save()
{
    const QString text = generateCSS();
    const QByteArray bytes = text.toUtf8();

    QSaveFile out(m_url.toLocalFile());
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    if (out.write(bytes) != bytes.size()) {
        const QString error = out.errorString();
        out.cancelWriting();
        return error;
    }
    if (!out.commit())
        return out.errorString();

    m_originalContent = text;
    queueStep([this] { setHasUnsavedChanges(false); });
    return std::nullopt;
}

void CSSFile::revert()
{
    // Shared so the queued step stays copyable.
    auto parsed = std::make_shared<CSSParseResult>(CSSParser::parseFull(m_originalContent));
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
