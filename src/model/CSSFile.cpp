#include "CSSFile.h"

#include "AppPreferences.h"
#include "BackgroundSave.h"
#include "CSSNesting.h"
#include "CSSParser.h"
#include "CSSWriter.h"
#include "WrittenPieces.h"
#include "platform/MainQueue.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace velorin::model {

namespace {

constexpr int autoSaveDelayMs = 1000;
// From this size (UTF-16 units, about as many bytes) a save runs on another
// thread: joining, encoding, writing and syncing several megabytes would
// hold the window.
constexpr qsizetype backgroundSaveUnits = 1024 * 1024;

// text with every LF that follows no CR made CR LF. The writer's own line
// breaks are LF, while comments and raw blocks keep the CR LF they were read
// with; both come out as CR LF.
// afterCr: the text follows a CR, so a LF at its start is left as it is.
QString withCrLf(QStringView text, bool afterCr = false)
{
    QString result;
    result.reserve(text.size() + text.size() / 16);
    qsizetype start = 0;
    for (qsizetype lineFeed = text.indexOf(u'\n'); lineFeed >= 0; lineFeed = text.indexOf(u'\n', start)) {
        result.append(text.sliced(start, lineFeed - start));
        const bool crBefore = lineFeed > 0 ? text[lineFeed - 1] == u'\r' : afterCr;
        result.append(crBefore ? QStringView(u"\n") : QStringView(u"\r\n"));
        start = lineFeed + 1;
    }
    result.append(text.sliced(start));
    return result;
}

QString otherVersionKept()
{
    return QCoreApplication::translate("velorin::model::CSSFile", "Another application changed the file. Auto-save "
                                                                  "does not overwrite that version.");
}

// Anything at path, a link that leads nowhere excepted.
bool somethingAt(const QString &path)
{
    return QFileInfo::exists(path);
}

} // namespace

// The writer's text of the file, cut into pieces: the text before the first
// block that can be written again alone (see WrittenBlock), that block, the
// text up to the next one, and so on; block b is piece 2b + 1. After an edit
// of declarations or comments only the blocks of the rulesets written since
// (told by the model's log of ruleset writes) are written again; anything
// else that could change the text (the outline of the model, which decides
// where blocks begin and end and what stands between them; the comments
// around the rules; the line ends; a ruleset written outside every block; a
// log that lost track) writes it all again, unless it changed only near the
// end: then the text is written again from the last block before the first
// ruleset that changed (see rewriteEnd()).
struct CSSFile::Written
{
    bool made = false;
    WrittenPieces lf;   // as the writer writes it
    WrittenPieces disk; // with CR LF line ends, for a file written so
    LineEnds lineEnds = LineEnds::Lf;
    std::vector<WrittenBlock> blocks;
    std::vector<ItemId> blockFirstIds;
    QHash<ItemId, qsizetype> blockOfRuleset; // -1: written between blocks
    std::vector<ItemId> rulesetIds;          // of the rulesets written, in order
    quint64 outline = 0;
    quint64 logPosition = 0;
    quint64 offMainThreadWrites = 0;
    QStringList header;
    QStringList trailer;
    // How the text stands against originalContent and against the writer's
    // text of the file as read.
    TextAgreement original;
    TextAgreement asRead;
    // And against the text a background save is writing.
    TextAgreement saving;

    const WrittenPieces &text() const { return lineEnds == LineEnds::CrLf ? disk : lf; }
};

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
        running.error ? expectedVersion(Replacing::KnownVersion)
                      : platform::TextFile::ExpectedVersion{running.stamp};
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
    const qsizetype common = qMin(m_keptRulesets, rulesets.size());
    qsizetype kept = 0;
    while (kept < common && m_rulesets[kept] == rulesets[kept])
        ++kept;
    m_keptRulesets = kept;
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
    finishSaving();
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
    Written &written = updateWritten();
    const bool dirty = !writtenTextMatches(written.original, m_originalContent) && !isWrittenAsRead();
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

bool CSSFile::writtenTextMatches(TextAgreement &agreement, const KeptText &reference) const
{
    const WrittenPieces &text = m_written->text();
    if (const std::optional<bool> same = agreement.sameUnicodeText(text, reference))
        return *same;
    return reference.sameUnicodeText(text.text());
}

namespace {

// What the writer writes of header comments before the first block, or of
// trailer comments after the last (see CSSWriter::generate()), in a text
// with at least one block.
QString headerPart(const QStringList &header)
{
    if (header.isEmpty())
        return QString();
    return CSSWriter::generate({}, header, {}, 0).chopped(1) + QStringLiteral("\n\n");
}

QString trailerPart(const QStringList &trailer)
{
    if (trailer.isEmpty())
        return QStringLiteral("\n");
    return QStringLiteral("\n\n") + CSSWriter::generate({}, trailer, {}, 0);
}

} // namespace

CSSFile::Written &CSSFile::updateWritten() const
{
    Written &written = *m_written;
    bool incremental = written.made && written.lineEnds == m_lineEnds;
    std::vector<qsizetype> blocks;
    if (incremental) {
        incremental = forEachRulesetWrittenSince(written.logPosition, written.offMainThreadWrites,
                                                 [&](ItemId id) {
                                                     const auto found = written.blockOfRuleset.constFind(id);
                                                     if (found == written.blockOfRuleset.cend())
                                                         return; // not this file's
                                                     if (*found < 0)
                                                         incremental = false;
                                                     else
                                                         blocks.push_back(*found);
                                                 })
            && incremental;
    }
    written.logPosition = rulesetWriteLogEnd();
    written.offMainThreadWrites = rulesetWritesOffMainThread();
    if (incremental && written.outline != outlineRevision()) {
        // The blocks written since are written again with the end.
        incremental = rewriteEnd(written, blocks);
        blocks.clear();
    }
    // The comments before the first block and after the last are written
    // into the first and last pieces, before and after what else stands
    // there; the other pieces stay.
    const bool headerChanged = written.header != m_headerComments;
    const bool trailerChanged = written.trailer != m_trailerComments;
    if (!incremental || ((headerChanged || trailerChanged) && written.blocks.empty())) {
        writeAllAgain();
        return written;
    }
    std::vector<std::pair<qsizetype, QString>> pieces; // by index, in order
    if (headerChanged) {
        const QString before = headerPart(written.header);
        const QStringView first = written.lf.piece(0);
        if (!first.startsWith(before)) {
            writeAllAgain();
            return written;
        }
        pieces.emplace_back(0, platform::concat({headerPart(m_headerComments), first.sliced(before.size())}));
    }
    // Text kept as written at the end of the last block is ended by what
    // follows it: with trailer comments there, the writer ends it.
    if (trailerChanged)
        blocks.push_back(qsizetype(written.blocks.size()) - 1);
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    for (const qsizetype block : blocks) {
        const WrittenBlock &where = written.blocks[size_t(block)];
        std::optional<QString> text;
        if (where.firstRuleset < m_rulesets.size()
            && m_rulesets[where.firstRuleset]->id() == written.blockFirstIds[size_t(block)]) {
            text = generateBlock(where);
        }
        if (!text) {
            writeAllAgain();
            return written;
        }
        pieces.emplace_back(2 * block + 1, std::move(*text));
    }
    if (trailerChanged) {
        const qsizetype lastPiece = written.lf.pieceCount() - 1;
        const QString after = trailerPart(written.trailer);
        const QStringView last = written.lf.piece(lastPiece);
        if (!last.endsWith(after)) {
            writeAllAgain();
            return written;
        }
        pieces.emplace_back(lastPiece, platform::concat({last.chopped(after.size()), trailerPart(m_trailerComments)}));
    }
    for (auto &[piece, text] : pieces) {
        if (written.lineEnds == LineEnds::CrLf) {
            // A LF after a CR is kept as it is: the piece after one whose
            // last character stops or starts being a CR changes too.
            const bool endedWithCr = written.lf.piece(piece).endsWith(u'\r');
            if (text.endsWith(u'\r') != endedWithCr && piece + 1 < written.lf.pieceCount()
                && written.lf.piece(piece + 1).startsWith(u'\n')) {
                writeAllAgain();
                return written;
            }
            const bool afterCr = piece > 0 && written.lf.piece(piece - 1).endsWith(u'\r');
            QString disk = withCrLf(text, afterCr);
            for (TextAgreement *agreement : {&written.original, &written.asRead, &written.saving})
                agreement->pieceReplacing(piece, written.disk.pieceLength(piece));
            written.disk.replace(piece, std::move(disk));
        } else {
            for (TextAgreement *agreement : {&written.original, &written.asRead, &written.saving})
                agreement->pieceReplacing(piece, written.lf.pieceLength(piece));
        }
        written.lf.replace(piece, std::move(text));
    }
    written.header = m_headerComments;
    written.trailer = m_trailerComments;
    return written;
}

bool CSSFile::rewriteEnd(Written &written, const std::vector<qsizetype> &writtenBlocks) const
{
    // The first ruleset that is not the one written at its place, or that
    // was written since, as far as the blocks tell.
    qsizetype changed = m_keptRulesets;
    for (const qsizetype block : writtenBlocks)
        changed = qMin(changed, written.blocks[size_t(block)].firstRuleset);
    // What the writer wrote before a block it began a part of the text with
    // depends on no ruleset after that block's first: the last such block
    // that begins before the change is written again, with all after it.
    qsizetype restart = qsizetype(written.blocks.size()) - 1;
    while (restart >= 0
           && (written.blocks[size_t(restart)].level != 0 || written.blocks[size_t(restart)].firstRuleset >= changed)) {
        --restart;
    }
    if (restart < 0)
        return false;
    const qsizetype firstPiece = 2 * restart + 1;
    const qsizetype endStart = written.lf.offsetOf(firstPiece);
    // Writing again all of the text copies the blocks that did not change,
    // which costs less than writing a long end anew.
    const qsizetype oldEndLength = written.lf.size() - endStart;
    if (oldEndLength > written.lf.size() / 2)
        return false;
    const qsizetype from = written.blocks[size_t(restart)].firstRuleset;
    BlockwiseText made = CSSWriter::generateTail(m_rulesets, from, m_trailerComments, oldEndLength + oldEndLength / 4);
    if (made.blocks.empty() || made.blocks.front().offset != 0 || made.blocks.front().firstRuleset != from)
        return false; // not expected: the walk began elsewhere

    std::vector<qsizetype> ends; // of the new pieces, the block at restart first
    ends.reserve(2 * made.blocks.size());
    for (const WrittenBlock &block : made.blocks) {
        if (block.offset > 0)
            ends.push_back(block.offset);
        ends.push_back(block.offset + block.length);
    }
    ends.push_back(made.text.size());
    const qsizetype pieceCount = qsizetype(ends.size());
    for (TextAgreement *agreement : {&written.original, &written.asRead, &written.saving})
        agreement->piecesReplacingFrom(written.text(), firstPiece, pieceCount);
    if (written.lineEnds == LineEnds::CrLf) {
        QString disk;
        disk.reserve(made.text.size() + made.text.size() / 16);
        std::vector<qsizetype> diskEnds;
        diskEnds.reserve(ends.size());
        qsizetype start = 0;
        bool afterCr = endStart > 0 && written.lf.at(endStart - 1) == u'\r';
        for (const qsizetype end : ends) {
            const QStringView piece = QStringView(made.text).sliced(start, end - start);
            disk += withCrLf(piece, afterCr);
            diskEnds.push_back(disk.size());
            if (!piece.isEmpty())
                afterCr = piece.back() == u'\r';
            start = end;
        }
        written.disk.replaceFrom(firstPiece, disk, diskEnds);
    }
    written.lf.replaceFrom(firstPiece, made.text, ends);

    for (size_t i = size_t(from); i < written.rulesetIds.size(); ++i)
        written.blockOfRuleset.remove(written.rulesetIds[i]);
    written.rulesetIds.resize(size_t(from));
    written.blocks.resize(size_t(restart));
    written.blockFirstIds.resize(size_t(restart));
    for (WrittenBlock &block : made.blocks)
        block.offset += endStart;
    noteBlocks(written, m_rulesets, from, std::move(made.blocks));
    written.outline = outlineRevision();
    written.trailer = m_trailerComments;
    m_keptRulesets = m_rulesets.size();
    return true;
}

void CSSFile::noteBlocks(Written &written, const CSSRulesetList &rulesets, qsizetype from,
                         std::vector<WrittenBlock> blocks)
{
    written.blockOfRuleset.reserve(rulesets.size());
    written.rulesetIds.reserve(size_t(rulesets.size()));
    written.blockFirstIds.reserve(written.blockFirstIds.size() + blocks.size());
    written.blocks.reserve(written.blocks.size() + blocks.size());
    const auto note = [&](qsizetype index, qsizetype block) {
        const ItemId id = rulesets[index]->id();
        written.blockOfRuleset.insert(id, block);
        written.rulesetIds.push_back(id);
    };
    qsizetype next = from;
    for (WrittenBlock &where : blocks) {
        const qsizetype block = qsizetype(written.blocks.size());
        for (; next < where.firstRuleset; ++next)
            note(next, -1);
        for (; next < where.firstRuleset + where.rulesetCount; ++next)
            note(next, block);
        written.blockFirstIds.push_back(rulesets[where.firstRuleset]->id());
        written.blocks.push_back(std::move(where));
    }
    for (; next < rulesets.size(); ++next)
        note(next, -1);
}

void CSSFile::takePieces(Written &written, BlockwiseText made, const CSSRulesetList &rulesets, LineEnds lineEnds)
{
    std::vector<qsizetype> ends;
    ends.reserve(2 * made.blocks.size() + 1);
    for (const WrittenBlock &block : made.blocks) {
        ends.push_back(block.offset);
        ends.push_back(block.offset + block.length);
    }
    ends.push_back(made.text.size());
    written.lineEnds = lineEnds;
    if (lineEnds == LineEnds::CrLf) {
        QString disk;
        disk.reserve(made.text.size() + made.text.size() / 16);
        std::vector<qsizetype> diskEnds;
        diskEnds.reserve(ends.size());
        qsizetype start = 0;
        for (const qsizetype end : ends) {
            const QStringView piece = QStringView(made.text).sliced(start, end - start);
            disk += withCrLf(piece, start > 0 && made.text[start - 1] == u'\r');
            diskEnds.push_back(disk.size());
            start = end;
        }
        written.disk.reset(std::move(disk), diskEnds);
    } else {
        written.disk.clear();
    }
    written.lf.reset(std::move(made.text), ends);

    written.blockOfRuleset.clear();
    written.rulesetIds.clear();
    written.blockFirstIds.clear();
    written.blocks.clear();
    noteBlocks(written, rulesets, 0, std::move(made.blocks));
}

void CSSFile::writeAllAgain() const
{
    Written &written = *m_written;
    takePieces(written, generateBlockwise(), m_rulesets, m_lineEnds);
    m_keptRulesets = m_rulesets.size();
    written.outline = outlineRevision();
    written.header = m_headerComments;
    written.trailer = m_trailerComments;
    written.made = true;
    written.original.forget();
    written.asRead.forget();
    written.saving.forget();
}

// Made on a loading thread, taken on the main thread.
class CSSFile::PreparedText
{
public:
    Written written;
    std::optional<KeptText> writtenAsRead;
    bool writtenAsReadIsOriginal = false;
};

std::shared_ptr<CSSFile::PreparedText> CSSFile::prepareWrittenText(const CSSRulesetList &rulesets,
                                                                   const QStringList &headerComments,
                                                                   const QStringList &trailerComments,
                                                                   const KeptText &read)
{
    if (read.size() < backgroundSaveUnits)
        return nullptr;
    auto prepared = std::make_shared<PreparedText>();
    Written &written = prepared->written;
    takePieces(written, generateBlockwise(rulesets, headerComments, trailerComments, read.size()), rulesets,
               read.breaksWithCrLf() ? LineEnds::CrLf : LineEnds::Lf);
    written.header = headerComments;
    written.trailer = trailerComments;
    // The rules as read: this text is also what the writer makes of the file
    // as read.
    const std::optional<bool> same = written.original.sameUnicodeText(written.text(), read);
    if (same ? *same : read.sameUnicodeText(written.text().text())) {
        prepared->writtenAsReadIsOriginal = true;
    } else {
        prepared->writtenAsRead = KeptText(written.text().text());
        written.asRead.matchAll(written.text());
    }
    return prepared;
}

void CSSFile::adoptWrittenText(std::shared_ptr<PreparedText> prepared)
{
    if (!prepared || prepared->written.lineEnds != m_lineEnds)
        return;
    Written &written = *m_written;
    written = std::move(prepared->written);
    // Nobody could write the rules before they were handed over: the text
    // stands for the model as it is now.
    written.made = true;
    written.outline = outlineRevision();
    written.logPosition = rulesetWriteLogEnd();
    written.offMainThreadWrites = rulesetWritesOffMainThread();
    m_keptRulesets = m_rulesets.size();
    m_writtenAsRead = std::move(prepared->writtenAsRead);
    m_writtenAsReadIsOriginal = prepared->writtenAsReadIsOriginal;
}

bool CSSFile::isWrittenAsRead()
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
        m_written->asRead.forget();
    }
    return m_writtenAsRead && writtenTextMatches(m_written->asRead, *m_writtenAsRead);
}

void CSSFile::forgetWrittenAsRead()
{
    m_writtenAsRead.reset();
    m_writtenAsReadIsOriginal = false;
    m_written->asRead.forget();
}

QString CSSFile::diskText() const
{
    return updateWritten().text().text();
}

QString CSSFile::keptCSS() const
{
    WrittenPieces &text = updateWritten().lf;
    text.compact();
    return text.text();
}

void CSSFile::takeDiskVersion(platform::TextFile::Contents contents, const QByteArray &utf8)
{
    m_unreadableOnDisk.reset();
    m_unreadableStamp.reset();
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
    // A running save's end tells what is on disk; unsaved work is not
    // thrown away for another program's version.
    if (m_runningSave || (hasPendingChanges() && !m_unreadableOnDisk))
        return false;
    const QString path = m_url.toLocalFile();
    const std::optional<platform::FileStamp> current = platform::TextFile::stamp(path);
    if (!mayDifferOnDisk(current)) {
        // The version last read or written is back.
        setUnreadableOnDisk(std::nullopt, std::nullopt);
        return false;
    }
    // The unreadable version found before, untouched since: not read again.
    if (m_unreadableOnDisk && current && m_unreadableStamp && current->sameVersion(*m_unreadableStamp)
        && !m_unreadableStamp->recent)
        return false;
    platform::TextFile::ReadResult read = platform::TextFile::readText(path);
    if (!read.contents) {
        // Gone, or no file any more: the workspace's own concern. Text that
        // cannot be read is shown as the version last read, marked, so that
        // nobody takes it for what is on disk.
        if (read.failure == platform::TextFile::ReadFailure::NotText
            || read.failure == platform::TextFile::ReadFailure::CannotRead)
            setUnreadableOnDisk(read.failure, current);
        return false;
    }
    platform::TextFile::Contents &contents = *read.contents;
    if (m_originalContent.equals(contents.text)) {
        m_diskStamp = contents.stamp;
        setUnreadableOnDisk(std::nullopt, std::nullopt);
        return false;
    }
    if (hasPendingChanges()) {
        // Readable again, though another version: the edits stay, and a
        // save asks before it overwrites it, as for any other change.
        setUnreadableOnDisk(std::nullopt, std::nullopt);
        return false;
    }
    CSSParseResult parsed = CSSParser::parseFull(contents.text);
    const bool wasUnreadable = m_unreadableOnDisk.has_value();
    takeDiskVersion(std::move(contents), parsed.utf8);
    const QPointer<CSSFile> alive(this);
    setRulesets(std::move(parsed.rulesets));
    if (!alive)
        return true;
    setHeaderComments(std::move(parsed.headerComments));
    if (!alive)
        return true;
    setTrailerComments(std::move(parsed.trailerComments));
    if (alive && wasUnreadable)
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

void CSSFile::noteWrittenOnDisk()
{
    const bool wasUnreadable = std::exchange(m_unreadableOnDisk, std::nullopt).has_value();
    m_unreadableStamp.reset();
    if (m_missingOnDisk || !wasUnreadable) {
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
    noteWrittenOnDisk();
    return std::nullopt;
}

bool CSSFile::savesInBackground() const
{
    return qMax(m_originalContent.size(), m_written->made ? m_written->text().size() : 0) >= backgroundSaveUnits;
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
    if (!error)
        noteWrittenOnDisk();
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

QString CSSFile::generateCSS() const
{
    return generateCSS(QString());
}

QString CSSFile::generateCSS(QString buffer) const
{
    return CSSWriter::generate(m_rulesets, m_headerComments, m_trailerComments, m_originalContent.size(),
                               std::move(buffer));
}

CSSFile::BlockwiseText CSSFile::generateBlockwise() const
{
    return CSSWriter::generateBlockwise(this, m_rulesets, m_headerComments, m_trailerComments,
                                        m_originalContent.size());
}

CSSFile::BlockwiseText CSSFile::generateBlockwise(const CSSRulesetList &rulesets, const QStringList &header,
                                                  const QStringList &trailer, qsizetype sizeHint)
{
    return CSSWriter::generateBlockwise(rulesets, header, trailer, sizeHint);
}

std::optional<QString> CSSFile::generateBlock(const WrittenBlock &block) const
{
    return CSSWriter::generateBlock(m_rulesets, block, m_trailerComments);
}

QString CSSFile::nestedForm(QStringView childSelector, QStringView parent)
{
    return CSSNesting::nestedForm(childSelector, parent);
}

// The file's variables, which the previews of its rulesets resolve var()
// against.

bool CSSFile::refreshWrittenVariables() const
{
    if (!m_variablesRevision || m_variablesOutline != outlineRevision()
        || m_variableSources.size() != m_rulesets.size()) {
        return false;
    }
    std::vector<qsizetype> written;
    if (!forEachRulesetWrittenSince(m_variablesLogPosition, m_variablesOffMainThreadWrites, [&](ItemId id) {
            if (const auto found = m_variableSourceIndex.constFind(id); found != m_variableSourceIndex.cend())
                written.push_back(*found);
        })) {
        return false;
    }
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    bool valuesChanged = false;
    for (const qsizetype index : written) {
        const CSSRuleset &ruleset = *m_rulesets[index];
        VariableSource &source = m_variableSources[index];
        if (source.rulesetId != ruleset.id())
            return false;
        const QList<CSSProperty> customs = ruleset.customProperties();
        if (customs.size() != qsizetype(source.customCount))
            return false;
        for (qsizetype k = 0; k < customs.size(); ++k) {
            if (m_customProperties[source.firstCustom + k].first != customs[k].name)
                return false;
        }
        for (qsizetype k = 0; k < customs.size(); ++k) {
            QString &value = m_customProperties[source.firstCustom + k].second;
            if (value != customs[k].value) {
                value = customs[k].value;
                valuesChanged = true;
            }
        }
        source.writes = ruleset.writeCount().value_or(VariableSource::UnknownWrites);
    }
    if (valuesChanged) {
        CSSVariables table;
        for (const auto &[name, value] : std::as_const(m_customProperties))
            table.insert(name, value);
        m_variables = std::move(table);
    }
    m_variablesLogPosition = rulesetWriteLogEnd();
    m_variablesOffMainThreadWrites = rulesetWritesOffMainThread();
    return true;
}

void CSSFile::refreshVariables() const
{
    const quint64 revision = modelRevision();
    if (m_variablesRevision == revision)
        return;
    if (refreshWrittenVariables()) {
        m_variablesRevision = revision;
        return;
    }
    // On a large file most writes touch one ruleset, and reading every
    // declaration again after each would cost more than the edit itself.
    QList<VariableSource> sources;
    sources.reserve(m_rulesets.size());
    QList<std::pair<QString, QString>> customs;
    bool changed = !m_variablesRevision || m_variableSources.size() != m_rulesets.size();
    qsizetype takenFirst = 0; // of the ruleset at the same place last time
    for (qsizetype i = 0; i < m_rulesets.size(); ++i) {
        const CSSRuleset &ruleset = *m_rulesets[i];
        VariableSource source;
        source.rulesetId = ruleset.id();
        source.writes = ruleset.writeCount().value_or(VariableSource::UnknownWrites);
        const qsizetype first = customs.size();
        const VariableSource *taken = i < m_variableSources.size() ? &m_variableSources[i] : nullptr;
        if (taken && taken->rulesetId == source.rulesetId && source.writes != VariableSource::UnknownWrites
            && taken->writes == source.writes) {
            for (quint32 k = 0; k < taken->customCount; ++k)
                customs.append(m_customProperties[takenFirst + k]);
        } else {
            changed = true;
            for (const CSSProperty &property : ruleset.customProperties())
                customs.append({property.name, property.value});
        }
        if (taken)
            takenFirst += taken->customCount;
        source.customCount = quint32(customs.size() - first);
        source.firstCustom = first;
        sources.append(source);
    }
    if (changed) {
        CSSVariables table;
        for (const auto &[name, value] : std::as_const(customs))
            table.insert(name, value);
        m_variables = std::move(table);
    }
    m_variableSources = std::move(sources);
    m_customProperties = std::move(customs);
    m_variablesRevision = revision;
    m_variablesOutline = outlineRevision();
    m_variablesLogPosition = rulesetWriteLogEnd();
    m_variablesOffMainThreadWrites = rulesetWritesOffMainThread();
    m_variableSourceIndex.clear();
    m_variableSourceIndex.reserve(m_variableSources.size());
    for (qsizetype i = 0; i < m_variableSources.size(); ++i)
        m_variableSourceIndex.insert(m_variableSources[i].rulesetId, i);
}

CSSVariables CSSFile::variables() const
{
    refreshVariables();
    return m_variables;
}

int CSSFile::customPropertyCount() const
{
    if (m_variablesRevision) {
        refreshVariables();
        return int(m_customProperties.size());
    }
    int count = 0;
    for (const CSSRulesetPtr &ruleset : m_rulesets) {
        ruleset->anyDeclaration([&count](auto name, auto) {
            count += CSSRuleset::isCustomPropertyName(name) ? 1 : 0;
            return false;
        });
    }
    return count;
}

} // namespace velorin::model
