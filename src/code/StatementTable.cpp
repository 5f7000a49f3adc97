#include "StatementTable.h"

#include "RulesetMerge.h"

#include "model/CSSFile.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace velorin::code {

using model::CSSParser::StatementEnd;

namespace {

// How many statements a piece that does not close grows by before it runs
// to the end of the text.
constexpr int MostGrowths = 4;

} // namespace

void StatementTable::reset(qsizetype textSize, qsizetype rulesetCount, QList<StatementEnd> ends)
{
    m_textSize = textSize;
    m_rulesetCount = rulesetCount;
    m_ends = std::move(ends);
    m_valid = true;
}

std::optional<StatementTable::Piece> StatementTable::read(const TextSource &text, const TextChange &edit) const
{
    const qsizetype delta = edit.newEnd - edit.oldEnd;
    if (!m_valid || edit.start < 0 || edit.start > edit.oldEnd || edit.oldEnd > m_textSize
        || m_textSize + delta != text.length()) {
        return std::nullopt;
    }
    const auto byOffset = [](const StatementEnd &end, qsizetype offset) { return end.offset < offset; };
    const qsizetype count = m_ends.size();
    // The last end at or before the edit (-1: the start of the text), and
    // the first end after that at or after the edit's end (count: the end of
    // the text). Text typed right after an end leaves that end in place.
    const qsizetype first =
        std::lower_bound(m_ends.cbegin(), m_ends.cend(), edit.start + 1, byOffset) - m_ends.cbegin() - 1;
    const qsizetype pieceStart = first < 0 ? 0 : m_ends[first].offset;
    qsizetype next = std::lower_bound(m_ends.cbegin(), m_ends.cend(), std::max(edit.oldEnd, pieceStart + 1), byOffset)
        - m_ends.cbegin();

    for (int growths = 0;; ++growths, ++next) {
        if (growths == MostGrowths)
            next = count;
        const bool toTextEnd = next >= count;
        const qsizetype newEnd = toTextEnd ? text.length() : m_ends[next].offset + delta;
        const QString span = text.text(pieceStart, newEnd - pieceStart);
        Piece piece;
        piece.textStart = pieceStart;
        piece.oldTextEnd = toTextEnd ? m_textSize : m_ends[next].offset;
        piece.newTextEnd = newEnd;
        piece.firstRuleset = first < 0 ? 0 : m_ends[first].rulesetCount;
        piece.oldRulesetEnd = toTextEnd ? m_rulesetCount : m_ends[next].rulesetCount;
        piece.givesHeader = first < 0;
        piece.givesTrailer = toTextEnd;
        piece.m_firstEnd = first + 1;
        piece.m_nextEnd = toTextEnd ? count : next + 1;
        if (span.isEmpty()) {
            // Nothing left between two ends: they are one now. From the
            // start of the text, though, what follows would be read as the
            // first statements, and may then give header comments.
            if (first < 0 && !toTextEnd)
                continue;
            return piece;
        }
        piece.parsed = model::CSSParser::parseFullWithSources(span);
        const auto &ends = piece.parsed.statementEnds;
        if (!toTextEnd && (ends.isEmpty() || ends.last().offset != span.size()))
            continue;
        if (!piece.givesHeader) {
            // Read after a statement end, where header comments are over:
            // the whole reading gives them to what follows them.
            model::CSSParseResult &result = piece.parsed.result;
            if (!result.headerComments.isEmpty()) {
                QStringList comments = std::exchange(result.headerComments, {});
                if (!result.rulesets.isEmpty()) {
                    comments.append(result.rulesets.first()->leadingComments());
                    result.rulesets.first()->setLeadingComments(std::move(comments));
                } else {
                    comments.append(result.trailerComments);
                    result.trailerComments = std::move(comments);
                }
            }
        }
        return piece;
    }
}

void StatementTable::take(const Piece &piece)
{
    const qsizetype textDelta = piece.newTextEnd - piece.oldTextEnd;
    const qsizetype pieceRulesets = piece.parsed.result.rulesets.size();
    const qsizetype rulesetDelta = pieceRulesets - (piece.oldRulesetEnd - piece.firstRuleset);
    QList<StatementEnd> ends;
    const QList<StatementEnd> &own = piece.parsed.statementEnds;
    ends.reserve(m_ends.size() - (piece.m_nextEnd - piece.m_firstEnd) + own.size());
    std::copy(m_ends.cbegin(), m_ends.cbegin() + piece.m_firstEnd, std::back_inserter(ends));
    for (const StatementEnd &end : own)
        ends.append({end.offset + piece.textStart, end.rulesetCount + piece.firstRuleset});
    for (qsizetype i = piece.m_nextEnd; i < m_ends.size(); ++i)
        ends.append({m_ends[i].offset + textDelta, m_ends[i].rulesetCount + rulesetDelta});
    m_ends = std::move(ends);
    m_textSize += textDelta;
    m_rulesetCount += rulesetDelta;
}

void mergePiece(model::CSSFile &file, StatementTable::Piece &piece, const BeforeChange &beforeChange)
{
    model::CSSParseResult &result = piece.parsed.result;
    mergeRulesets(file, piece.firstRuleset, piece.oldRulesetEnd, result.rulesets, beforeChange);
    if (piece.givesHeader && file.headerComments() != result.headerComments)
        file.setHeaderComments(std::move(result.headerComments));
    if (piece.givesTrailer && file.trailerComments() != result.trailerComments)
        file.setTrailerComments(std::move(result.trailerComments));
}

} // namespace velorin::code
