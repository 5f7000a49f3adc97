#include "AsTypedCheck.h"

#include "model/CSSFile.h"
#include "model/CSSWriter.h"
#include "platform/Text.h"

#include <algorithm>

namespace velorin::code {

namespace {

// White space, and the two frame marks, which the code tab shows as line
// breaks (see DocumentText) while the file may keep them.
bool isLayout(QChar ch)
{
    return platform::isSpaceOrLineBreak(ch) || ch.unicode() == 0xFDD0 || ch.unicode() == 0xFDD1;
}

qsizetype skipLayout(QStringView text, qsizetype from)
{
    while (from < text.size() && isLayout(text[from]))
        ++from;
    return from;
}

// Whether the writer puts the rulesets on both sides of a statement end into
// one @media block, where the text has two.
bool joinsMediaBlocks(const model::CSSRulesetList &rulesets, qsizetype boundary)
{
    if (boundary <= 0 || boundary >= rulesets.size())
        return false;
    const std::optional<QString> &before = rulesets[boundary - 1]->mediaQuery();
    return before && !before->isEmpty() && before == rulesets[boundary]->mediaQuery();
}

} // namespace

bool isTypedInLayout(QStringView typed, QStringView written)
{
    qsizetype t = skipLayout(typed, 0);
    qsizetype w = skipLayout(written, 0);
    while (t < typed.size() && w < written.size()) {
        if (typed[t] == written[w]) {
            t = skipLayout(typed, t + 1);
            w = skipLayout(written, w + 1);
            continue;
        }
        if (written[w] == u';' && typed[t] == u'}') {
            // The declaration the block's "}" ends gets its ";" written.
            const qsizetype next = skipLayout(written, w + 1);
            if (next < written.size() && written[next] == u'}') {
                w = next;
                continue;
            }
        }
        return false;
    }
    return t == typed.size() && w == written.size();
}

void AsTypedCheck::checkPiece(QStringView text, const StatementTable &statements, const TextChange &piece,
                              const model::CSSFile &file)
{
    const model::CSSRulesetList &rulesets = file.rulesets();
    if (!statements.isValid() || statements.rulesetCount() != rulesets.size()
        || statements.textSize() != text.size()) {
        checkWhole(text, file);
        return;
    }
    // The ranges touching the piece are checked again with it; the others
    // move with the text after the piece.
    const qsizetype shift = piece.newEnd - piece.oldEnd;
    qsizetype from = piece.start;
    qsizetype to = piece.newEnd;
    QList<Range> ranges;
    ranges.reserve(m_ranges.size() + 1);
    for (const Range &range : std::as_const(m_ranges)) {
        if (range.end < piece.start) {
            ranges.append(range);
        } else if (range.start > piece.oldEnd) {
            ranges.append({range.start + shift, range.end + shift});
        } else {
            from = qMin(from, range.start);
            to = qMax(to, range.end <= piece.oldEnd ? piece.newEnd : range.end + shift);
        }
    }
    // Out to the statement ends around it, where the rulesets it gave begin
    // and end.
    const QList<model::CSSParser::StatementEnd> &ends = statements.ends();
    const auto byOffset = [](const model::CSSParser::StatementEnd &end, qsizetype offset) {
        return end.offset < offset;
    };
    qsizetype start = 0;
    qsizetype firstRuleset = 0;
    auto after = std::lower_bound(ends.cbegin(), ends.cend(), from + 1, byOffset);
    if (after != ends.cbegin()) {
        start = std::prev(after)->offset;
        firstRuleset = std::prev(after)->rulesetCount;
    }
    qsizetype end = text.size();
    qsizetype rulesetEnd = rulesets.size();
    if (auto last = std::lower_bound(ends.cbegin(), ends.cend(), to, byOffset); last != ends.cend()) {
        end = last->offset;
        rulesetEnd = last->rulesetCount;
    }
    const QString written = model::CSSWriter::generate(
        rulesets.mid(firstRuleset, rulesetEnd - firstRuleset), start == 0 ? file.headerComments() : QStringList(),
        end == text.size() ? file.trailerComments() : QStringList(), end - start);
    const bool asTyped = !joinsMediaBlocks(rulesets, firstRuleset) && !joinsMediaBlocks(rulesets, rulesetEnd)
        && isTypedInLayout(text.sliced(start, end - start), written);
    if (!asTyped) {
        const auto place = std::lower_bound(ranges.begin(), ranges.end(), start,
                                            [](const Range &range, qsizetype offset) { return range.end < offset; });
        ranges.insert(place, Range{start, end});
    }
    m_ranges = std::move(ranges);
}

void AsTypedCheck::checkWhole(QStringView text, const model::CSSFile &file)
{
    m_ranges.clear();
    if (!isTypedInLayout(text, file.keptCSS()))
        m_ranges.append(Range{0, text.size()});
}

} // namespace velorin::code
