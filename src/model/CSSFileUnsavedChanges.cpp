#include "CSSFile.h"

#include "AppPreferences.h"
#include "CSSFileWritten.h"
#include "CSSWriter.h"
#include "platform/Lists.h"
#include "platform/Text.h"

#include <QPointer>

#include <algorithm>

// The unsaved-changes machinery: the writer's text of the file kept in
// pieces and brought up to date after each edit, and compared with the text
// on disk.

namespace velorin::model {

namespace {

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

// The ends of the pieces a text written in blocks is cut into: the text
// before each block (before the first only with gapBeforeFirst), the block,
// and at last the text after the last block.
std::vector<qsizetype> pieceEnds(const CSSWriter::BlockwiseText &made, bool gapBeforeFirst)
{
    std::vector<qsizetype> ends;
    ends.reserve(2 * made.blocks.size() + 1);
    for (const CSSWriter::WrittenBlock &block : made.blocks) {
        if (gapBeforeFirst || &block != &made.blocks.front())
            ends.push_back(block.offset);
        ends.push_back(block.offset + block.length);
    }
    ends.push_back(made.text.size());
    return ends;
}

// The pieces of text cut before each of ends, with CR LF line ends (see
// withCrLf()): the text and the ends of its pieces. afterCr: the text
// follows a CR.
std::pair<QString, std::vector<qsizetype>> piecesWithCrLf(QStringView text, const std::vector<qsizetype> &ends,
                                                          bool afterCr)
{
    QString disk;
    disk.reserve(text.size() + text.size() / 16);
    std::vector<qsizetype> diskEnds;
    diskEnds.reserve(ends.size());
    qsizetype start = 0;
    for (const qsizetype end : ends) {
        disk += withCrLf(text.sliced(start, end - start), start > 0 ? text[start - 1] == u'\r' : afterCr);
        diskEnds.push_back(disk.size());
        start = end;
    }
    return {std::move(disk), std::move(diskEnds)};
}

} // namespace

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
    // The written text of the file as read shares the first written text's
    // characters while its pieces view them; once a rewrite let go of them,
    // it alone holds them, and UTF-8 holds them in half the room.
    if (m_writtenAsRead)
        m_writtenAsRead->compact();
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
    return CSSWriter::commentsBeforeBlock(header) + QStringLiteral("\n\n");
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
                                                     const std::optional<qsizetype> found =
                                                         written.blockOfRuleset.find(id);
                                                     if (!found)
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
        // The blocks written since are written again with the stretch.
        incremental = rewriteStretch(written, blocks);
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

bool CSSFile::rewriteStretch(Written &written, const std::vector<qsizetype> &writtenBlocks) const
{
    // The first ruleset that is not the one written at its place, or that
    // was written since, as far as the blocks tell; and the last block
    // written since.
    qsizetype changed = m_keptRulesets;
    qsizetype lastWritten = -1;
    for (const qsizetype block : writtenBlocks) {
        changed = qMin(changed, written.blocks[size_t(block)].firstRuleset);
        lastWritten = qMax(lastWritten, block);
    }
    const qsizetype oldCount = qsizetype(written.rulesetIds.size());
    if (changed == oldCount && m_rulesets.size() == oldCount && written.trailer == m_trailerComments) {
        // The outline changed in another file (the count is the process's).
        written.outline = outlineRevision();
        return true;
    }
    // What the writer wrote before a block it began a part of the text with
    // depends on no ruleset after that block's first: the last such block
    // that begins before the change is written again, with what follows.
    // The blocks stand in the order of their first rulesets: those that
    // begin before the change are found by halving, not by a walk back from
    // the end (a change near the start of a large file).
    Q_ASSERT(
        std::is_sorted(written.blocks.cbegin(), written.blocks.cend(),
                       [](const WrittenBlock &a, const WrittenBlock &b) { return a.firstRuleset < b.firstRuleset; }));
    qsizetype restart =
        qsizetype(std::partition_point(written.blocks.cbegin(), written.blocks.cend(),
                                       [changed](const WrittenBlock &block) { return block.firstRuleset < changed; })
                  - written.blocks.cbegin())
        - 1;
    while (restart >= 0 && written.blocks[size_t(restart)].level != 0)
        --restart;
    // A change in the first block: nothing but the header comments stands
    // before it, and no block before it could end otherwise, so the text is
    // written again from its first ruleset on.
    if (restart < 0 && !written.blocks.empty() && written.blocks.front().level == 0
        && written.blocks.front().firstRuleset == 0) {
        restart = 0;
    }
    if (restart < 0)
        return false;
    const qsizetype firstPiece = 2 * restart + 1;
    const qsizetype stretchStart = written.lf.offsetOf(firstPiece);
    const qsizetype from = written.blocks[size_t(restart)].firstRuleset;

    // And what it writes from such a block on depends on no ruleset before
    // it, when its first is a rule of no parent (the search for a parent
    // stops there): the stretch ends at the first such block after every
    // change that holds the very rulesets written there, unchanged since.
    const qsizetype shift = m_rulesets.size() - oldCount; // of the rulesets after the change
    const qsizetype keptFrom = m_rulesets.size() - qMin(m_keptTail, qMin(oldCount, m_rulesets.size()));
    // The last block's text depends on the trailer comments: with new ones
    // the stretch runs to the end.
    const bool sameTrailer = written.trailer == m_trailerComments;
    // Writing again all of the text copies the blocks that did not change,
    // which costs less than writing a long stretch anew.
    const qsizetype longest = written.lf.size() / 2;
    qsizetype meets = -1; // the block the stretch ends before
    const auto step = [&](qsizetype index, qsizetype size) {
        if (size > longest)
            return CSSWriter::StretchStep::GiveUp;
        if (!sameTrailer || index < keptFrom || m_rulesets[index]->nestedParent())
            return CSSWriter::StretchStep::GoOn;
        const ItemId id = m_rulesets[index]->id();
        const std::optional<qsizetype> found = written.blockOfRuleset.find(id);
        if (!found || *found <= qMax(restart, lastWritten))
            return CSSWriter::StretchStep::GoOn;
        const WrittenBlock &block = written.blocks[size_t(*found)];
        if (block.level != 0 || block.firstRuleset != index - shift || written.blockFirstIds[size_t(*found)] != id
            || !written.lf.piece(2 * *found).endsWith(u"\n\n")) {
            return CSSWriter::StretchStep::GoOn;
        }
        meets = *found;
        return CSSWriter::StretchStep::EndHere;
    };
    std::optional<CSSWriter::WrittenStretch> stretch =
        CSSWriter::generateStretch(m_rulesets, from, m_trailerComments, 64 * 1024, step);
    if (!stretch)
        return false;
    BlockwiseText &made = stretch->written;
    if (made.blocks.empty() || made.blocks.front().offset != 0 || made.blocks.front().firstRuleset != from)
        return false; // not expected: the walk began elsewhere
    const bool toTheEnd = meets < 0;
    if (toTheEnd ? made.text.size() > longest : !made.text.endsWith(u"\n\n"))
        return false;
    const qsizetype lastPiece = toTheEnd ? written.lf.pieceCount() : 2 * meets + 1;

    // The new pieces, the block at restart first: the text before it stays.
    const std::vector<qsizetype> ends = pieceEnds(made, false);
    const qsizetype pieceCount = qsizetype(ends.size());
    for (TextAgreement *agreement : {&written.original, &written.asRead, &written.saving})
        agreement->piecesReplacing(written.text(), firstPiece, lastPiece, pieceCount);
    const qsizetype offsetShift = made.text.size() - (written.lf.offsetOf(lastPiece) - stretchStart);
    if (written.lineEnds == LineEnds::CrLf) {
        const auto [disk, diskEnds] =
            piecesWithCrLf(made.text, ends, stretchStart > 0 && written.lf.at(stretchStart - 1) == u'\r');
        written.disk.replaceRange(firstPiece, lastPiece, disk, diskEnds);
    }
    written.lf.replaceRange(firstPiece, lastPiece, made.text, ends);

    for (WrittenBlock &block : made.blocks)
        block.offset += stretchStart;
    const qsizetype lastBlock = toTheEnd ? qsizetype(written.blocks.size()) : meets;
    spliceBlocks(written, m_rulesets,
                 {from, stretch->end, toTheEnd ? oldCount : written.blocks[size_t(meets)].firstRuleset, restart,
                  lastBlock, offsetShift},
                 std::move(made.blocks));
    written.outline = outlineRevision();
    if (toTheEnd)
        written.trailer = m_trailerComments;
    m_keptRulesets = m_keptTail = m_rulesets.size();
    return true;
}

void CSSFile::spliceBlocks(Written &written, const CSSRulesetList &rulesets, const Splice &splice,
                           std::vector<WrittenBlock> blocks)
{
    const auto [from, end, oldEnd, firstBlock, lastBlock, offsetShift] = splice;
    for (qsizetype i = from; i < oldEnd; ++i)
        written.blockOfRuleset.remove(written.rulesetIds[size_t(i)]);
    // The blocks after the stretch move in the lists and in the text.
    // (Rulesets written between blocks have no block to move.)
    written.blockOfRuleset.shiftFrom(lastBlock, qsizetype(blocks.size()) - (lastBlock - firstBlock));
    const qsizetype rulesetShift = end - oldEnd;
    for (size_t b = size_t(lastBlock); b < written.blocks.size(); ++b) {
        written.blocks[b].firstRuleset += rulesetShift;
        written.blocks[b].offset += offsetShift;
    }

    written.blockOfRuleset.reserve(written.blockOfRuleset.size() + (end - from));
    std::vector<ItemId> ids;
    ids.reserve(size_t(end - from));
    std::vector<ItemId> firstIds;
    firstIds.reserve(blocks.size());
    const auto note = [&](qsizetype index, qsizetype block) {
        const ItemId id = rulesets[index]->id();
        written.blockOfRuleset.insert(id, block);
        ids.push_back(id);
    };
    qsizetype next = from;
    for (size_t k = 0; k < blocks.size(); ++k) {
        const WrittenBlock &where = blocks[k];
        const qsizetype block = firstBlock + qsizetype(k);
        for (; next < where.firstRuleset; ++next)
            note(next, -1);
        for (; next < where.firstRuleset + where.rulesetCount; ++next)
            note(next, block);
        firstIds.push_back(rulesets[where.firstRuleset]->id());
    }
    for (; next < end; ++next)
        note(next, -1);

    platform::replaceStretch(written.rulesetIds, from, oldEnd - from, std::move(ids));
    platform::replaceStretch(written.blockFirstIds, firstBlock, lastBlock - firstBlock, std::move(firstIds));
    platform::replaceStretch(written.blocks, firstBlock, lastBlock - firstBlock, std::move(blocks));
}

void CSSFile::takePieces(Written &written, BlockwiseText made, const CSSRulesetList &rulesets, LineEnds lineEnds)
{
    const std::vector<qsizetype> ends = pieceEnds(made, true);
    written.lineEnds = lineEnds;
    if (lineEnds == LineEnds::CrLf) {
        auto [disk, diskEnds] = piecesWithCrLf(made.text, ends, false);
        written.disk.reset(std::move(disk), diskEnds);
    } else {
        written.disk.clear();
    }
    written.lf.reset(std::move(made.text), ends);

    written.blockOfRuleset.clear();
    written.rulesetIds.clear();
    written.blockFirstIds.clear();
    written.blocks.clear();
    spliceBlocks(written, rulesets, {0, rulesets.size(), 0, 0, 0, 0}, std::move(made.blocks));
}

void CSSFile::writeAllAgain() const
{
    Written &written = *m_written;
    takePieces(written, generateBlockwise(), m_rulesets, m_lineEnds);
    m_keptRulesets = m_keptTail = m_rulesets.size();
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
    if (read.size() < BackgroundSaveUnits)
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
        // The same characters as the written text, shared while its pieces
        // view them (made UTF-8 once they do not, see recomputeUnsavedChanges()).
        prepared->writtenAsRead = KeptText::sharing(written.text().text());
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
    m_keptRulesets = m_keptTail = m_rulesets.size();
    m_writtenAsRead = std::move(prepared->writtenAsRead);
    m_writtenAsReadIsOriginal = prepared->writtenAsReadIsOriginal;
}

bool CSSFile::isWrittenAsRead()
{
    if (!m_writtenAsRead && !m_writtenAsReadIsOriginal) {
        // The file as it was read, made again from its text: the model then
        // is not at hand any more. A throwaway, so making it is no write of
        // the model: a view that watches the revision for writes of others
        // (the code tab) would read its whole text again after it.
        QString written;
        {
            const UnobservedWrites unobserved;
            written = load(m_url, m_originalContent.toString())->generateCSS();
        }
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
    // The writer keeps the text of its last generation to copy from, which
    // now would be a second copy of the file's text.
    if (text.compact())
        CSSWriter::forgetGeneration(this);
    return text.text();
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

} // namespace velorin::model
