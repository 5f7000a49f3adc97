#include "AsTypedCheck.h"

#include "model/CSSFile.h"
#include "model/CSSWriter.h"
#include "platform/Text.h"

#include <algorithm>
#include <optional>

namespace velorin::code {

namespace {

// White space, and the two frame marks, which the code tab shows as line
// breaks (see LineFeedText) while the file may keep them.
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

// How far from its start typed agrees with written (see isTypedInLayout()):
// where each stands at the first difference, or at its end.
struct Agreement
{
    qsizetype typed = 0;
    qsizetype written = 0;
};

Agreement agreementFromStart(QStringView typed, QStringView written)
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
        break;
    }
    return {t, w};
}

// From where in typed the rest of it agrees with the rest of written, read
// from their ends.
qsizetype agreementToEnd(QStringView typed, QStringView written)
{
    qsizetype t = typed.size();
    qsizetype w = written.size();
    bool beforeCloseBrace = false; // the characters agreed so far begin with "}"
    for (;;) {
        while (t > 0 && isLayout(typed[t - 1]))
            --t;
        while (w > 0 && isLayout(written[w - 1]))
            --w;
        if (t == 0 || w == 0)
            return t;
        if (typed[t - 1] == written[w - 1]) {
            beforeCloseBrace = typed[t - 1] == u'}';
            --t;
            --w;
        } else if (written[w - 1] == u';' && beforeCloseBrace) {
            beforeCloseBrace = false;
            --w;
        } else {
            return t;
        }
    }
}

// The statements of the text that hold [from, to), at least one character
// of it: from the statement end at or before from to the one at or after to.
struct Statements
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype firstRuleset = 0;
    qsizetype rulesetEnd = 0;
};

Statements statementsAround(const StatementTable &statements, qsizetype textSize, qsizetype from, qsizetype to)
{
    Statements around{0, textSize, 0, statements.rulesetCount()};
    if (const qsizetype after = statements.firstEndFrom(from + 1); after > 0) {
        const model::CSSParser::StatementEnd end = statements.endAt(after - 1);
        around.start = end.offset;
        around.firstRuleset = end.rulesetCount;
    }
    if (const qsizetype last = statements.firstEndFrom(qMax(to, from + 1)); last < statements.endCount()) {
        const model::CSSParser::StatementEnd end = statements.endAt(last);
        around.end = end.offset;
        around.rulesetEnd = end.rulesetCount;
    }
    return around;
}

} // namespace

bool isTypedInLayout(QStringView typed, QStringView written)
{
    const Agreement agreed = agreementFromStart(typed, written);
    return agreed.typed == typed.size() && agreed.written == written.size();
}

void AsTypedCheck::checkEditedStatements(const TextReader &text, const StatementTable &statements,
                                         const EditedRange &edited, const model::CSSFile &file)
{
    const model::CSSRulesetList &rulesets = file.rulesets();
    if (!statements.isValid() || statements.rulesetCount() != rulesets.size()
        || statements.textSize() != text.length()) {
        m_ranges = {Range{0, text.length()}};
        return;
    }
    // The ranges touching the edited statements are checked again with
    // them; the others move with the text after them.
    const qsizetype shift = edited.newEnd - edited.oldEnd;
    qsizetype from = edited.start;
    qsizetype to = edited.newEnd;
    QList<Range> ranges;
    ranges.reserve(m_ranges.size() + 1);
    for (const Range &range : std::as_const(m_ranges)) {
        if (range.end < edited.start) {
            ranges.append(range);
        } else if (range.start > edited.oldEnd) {
            ranges.append({range.start + shift, range.end + shift});
        } else {
            from = qMin(from, range.start);
            to = qMax(to, range.end <= edited.oldEnd ? edited.newEnd : range.end + shift);
        }
    }
    // Out to the statement ends around it, where the rulesets it gave begin
    // and end.
    const Statements checked = statementsAround(statements, text.length(), from, to);
    const QString typed = text.text(checked.start, checked.end - checked.start);
    const QString written =
        model::CSSWriter::generate(rulesets.mid(checked.firstRuleset, checked.rulesetEnd - checked.firstRuleset),
                                   checked.start == 0 ? file.headerComments() : QStringList(),
                                   checked.end == text.length() ? file.trailerComments() : QStringList(), typed.size());
    std::optional<Range> differing;
    if (joinsMediaBlocks(rulesets, checked.firstRuleset) || joinsMediaBlocks(rulesets, checked.rulesetEnd)) {
        differing = Range{checked.start, checked.end};
    } else if (const Agreement agreed = agreementFromStart(typed, written);
               agreed.typed < typed.size() || agreed.written < written.size()) {
        // Only the statements where they differ stay to be checked again:
        // those of the characters the writer would not write as typed, or
        // the last one, when it would add to its end.
        const qsizetype first = checked.start + qMin(agreed.typed, qMax<qsizetype>(0, typed.size() - 1));
        const qsizetype last = checked.start + agreementToEnd(typed, written);
        const Statements around = statementsAround(statements, text.length(), first, qMax(first, last));
        differing = Range{around.start, around.end};
    }
    if (differing) {
        const auto place = std::lower_bound(ranges.begin(), ranges.end(), differing->start,
                                            [](const Range &range, qsizetype offset) { return range.end < offset; });
        ranges.insert(place, *differing);
    }
    m_ranges = std::move(ranges);
}

void AsTypedCheck::textEdited(qsizetype from, qsizetype removed, qsizetype added)
{
    const qsizetype shift = added - removed;
    for (Range &range : m_ranges) {
        if (range.start >= from + removed)
            range.start += shift;
        if (range.end >= from + removed)
            range.end += shift;
    }
}

void AsTypedCheck::checkWhole(QStringView text, const StatementTable &statements, const model::CSSFile &file)
{
    m_ranges.clear();
    const QString written = file.keptCSS();
    const Agreement agreed = agreementFromStart(text, written);
    if (agreed.typed == text.size() && agreed.written == written.size())
        return;
    if (!statements.isValid() || statements.textSize() != text.size()) {
        m_ranges.append(Range{0, text.size()});
        return;
    }
    const qsizetype first = qMin(agreed.typed, qMax<qsizetype>(0, text.size() - 1));
    const Statements around =
        statementsAround(statements, text.size(), first, qMax(first, agreementToEnd(text, written)));
    m_ranges.append(Range{around.start, around.end});
}

} // namespace velorin::code
