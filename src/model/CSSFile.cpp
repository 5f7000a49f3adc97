#include "CSSFile.h"

#include "BackgroundSave.h"
#include "CSSFileWritten.h"
#include "CSSNesting.h"
#include "CSSParser.h"
#include "platform/Lists.h"
#include "platform/TextFile.h"
#include "platform/Uuid.h"

#include <QPointer>

#include <algorithm>

namespace velorin::model {

namespace {

constexpr int autoSaveDelayMs = 1000;

} // namespace

CSSFile::~CSSFile()
{
    // Nothing asked for is lost when the file goes (the application
    // quitting, say): a running write ends, and a waiting one is made now.
    if (!m_runningSave)
        return;
    m_runningSave->waitUntilDone();
    if (!m_saveQueued)
        return;
    // The version the running write left, else the one known before it:
    // another program's write made meanwhile is not replaced.
    const platform::TextFile::WriteResult &running = m_runningSave->result();
    const platform::TextFile::ExpectedVersion replacing =
        running.error ? expectedVersion(Replacing::KnownVersion) : platform::TextFile::ExpectedVersion{running.stamp};
    (void)platform::TextFile::writeAtomically(m_url.toLocalFile(), KeptText(diskText()).toUtf8(), replacing);
}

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
    , m_written(std::make_unique<Written>())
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
    // Both lists read with at(): either may be shared (with an undo step,
    // with the caller), and writing it would copy it whole first.
    const qsizetype common = qMin(m_keptRulesets, rulesets.size());
    qsizetype kept = 0;
    while (kept < common && m_rulesets.at(kept) == rulesets.at(kept))
        ++kept;
    m_keptRulesets = kept;
    const qsizetype tailRoom = qMin(m_keptTail, qMin(m_rulesets.size(), rulesets.size()));
    qsizetype tail = 0;
    while (tail < tailRoom && m_rulesets.at(m_rulesets.size() - 1 - tail) == rulesets.at(rulesets.size() - 1 - tail))
        ++tail;
    m_keptTail = tail;
    m_rulesets = std::move(rulesets);
    m_variablesListKnown = false;
    announceNewRulesetList();
}

void CSSFile::replaceRulesets(qsizetype from, qsizetype to, const CSSRulesetList &replacement)
{
    // Only the replaced rulesets can differ from those written.
    if (m_keptRulesets > from) {
        qsizetype kept = from;
        while (kept < to && kept - from < replacement.size() && m_rulesets[kept] == replacement[kept - from])
            ++kept;
        m_keptRulesets = qMin(m_keptRulesets, kept);
    }
    // And only they, counted from the end.
    const qsizetype after = m_rulesets.size() - to;
    if (m_keptTail > after) {
        qsizetype tail = 0;
        while (tail < to - from && tail < replacement.size()
               && m_rulesets[to - 1 - tail] == replacement[replacement.size() - 1 - tail]) {
            ++tail;
        }
        m_keptTail = qMin(m_keptTail, after + tail);
    }
    // The stretch of the list the variables were read from that changed.
    if (m_variablesListKnown) {
        const qsizetype added = replacement.size() - (to - from);
        if (!m_variablesSplice) {
            m_variablesSplice = ListSplice{from, to, to + added};
        } else {
            ListSplice &splice = *m_variablesSplice;
            const qsizetype end = qMax(splice.newEnd, to); // in the list before this call
            splice.oldEnd += end - splice.newEnd;
            splice.from = qMin(splice.from, from);
            splice.newEnd = end + added;
        }
    }
    platform::resizeStretch(m_rulesets, from, to - from, replacement.size());
    std::copy(replacement.cbegin(), replacement.cend(), m_rulesets.begin() + from);
    announceNewRulesetList();
}

void CSSFile::announceNewRulesetList()
{
    advanceModelRevision();
    advanceOutlineRevision();
    Q_EMIT changed();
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
    finishSaving();
    while (alive && !m_queuedSteps.isEmpty()) {
        ++m_settledSteps;
        const std::function<void()> step = m_queuedSteps.takeFirst();
        step();
    }
}

QString CSSFile::nestedForm(QStringView childSelector, QStringView parent)
{
    return CSSNesting::nestedForm(childSelector, parent);
}

} // namespace velorin::model
