#include "StatementTable.h"

#include "RulesetMerge.h"

#include "model/CSSFile.h"
#include "platform/Lists.h"

#include <algorithm>
#include <utility>

namespace velorin::code {

using model::CSSParser::StatementEnd;

namespace {

// How many statements edited statements that do not close grow by before
// they run to the end of the text.
constexpr int MostGrowths = 4;

} // namespace

void StatementTable::reset(qsizetype textSize, qsizetype rulesetCount, QList<StatementEnd> ends)
{
    m_textSize = textSize;
    m_rulesetCount = rulesetCount;
    m_ends = std::move(ends);
    m_owed.reset(m_ends.size());
    m_valid = true;
}

StatementEnd StatementTable::endAt(qsizetype index) const
{
    const EndShift owed = m_owed.at(index);
    return {m_ends[index].offset + owed.offset, m_ends[index].rulesetCount + owed.rulesetCount};
}

qsizetype StatementTable::firstEndFrom(qsizetype offset) const
{
    // The stored offsets rise on both sides of where the owed shift starts.
    const auto byOffset = [](const StatementEnd &end, qsizetype offset) { return end.offset < offset; };
    const auto owedFrom = m_ends.cbegin() + qMin(m_owed.from(), m_ends.size());
    if (const auto found = std::lower_bound(m_ends.cbegin(), owedFrom, offset, byOffset); found != owedFrom)
        return found - m_ends.cbegin();
    return std::lower_bound(owedFrom, m_ends.cend(), offset - m_owed.shift().offset, byOffset) - m_ends.cbegin();
}

QList<StatementEnd> StatementTable::ends() const
{
    QList<StatementEnd> ends;
    ends.reserve(m_ends.size());
    for (qsizetype i = 0; i < m_ends.size(); ++i)
        ends.append(endAt(i));
    return ends;
}

std::optional<StatementTable::EditedStatements> StatementTable::read(const TextReader &text,
                                                                     const EditedRange &edit) const
{
    const qsizetype delta = edit.newEnd - edit.oldEnd;
    if (!m_valid || edit.start < 0 || edit.start > edit.oldEnd || edit.oldEnd > m_textSize
        || m_textSize + delta != text.length()) {
        return std::nullopt;
    }
    const qsizetype count = m_ends.size();
    // The last end at or before the edit (-1: the start of the text), and
    // the first end after that at or after the edit's end (count: the end of
    // the text). Text typed right after an end leaves that end in place.
    const qsizetype first = firstEndFrom(edit.start + 1) - 1;
    const StatementEnd firstEnd = first < 0 ? StatementEnd{} : endAt(first);
    const qsizetype editedStart = firstEnd.offset;
    qsizetype next = firstEndFrom(std::max(edit.oldEnd, editedStart + 1));

    for (int growths = 0;; ++growths, ++next) {
        if (growths == MostGrowths)
            next = count;
        const bool toTextEnd = next >= count;
        const StatementEnd nextEnd = toTextEnd ? StatementEnd{m_textSize, m_rulesetCount} : endAt(next);
        const qsizetype newEnd = nextEnd.offset + delta;
        const QString span = text.text(editedStart, newEnd - editedStart);
        EditedStatements edited;
        edited.textStart = editedStart;
        edited.oldTextEnd = nextEnd.offset;
        edited.newTextEnd = newEnd;
        edited.firstRuleset = firstEnd.rulesetCount;
        edited.oldRulesetEnd = nextEnd.rulesetCount;
        edited.givesHeader = first < 0;
        edited.givesTrailer = toTextEnd;
        edited.m_firstEnd = first + 1;
        edited.m_nextEnd = toTextEnd ? count : next + 1;
        if (span.isEmpty()) {
            // Nothing left between two ends: they are one now. From the
            // start of the text, though, what follows would be read as the
            // first statements, and may then give header comments.
            if (first < 0 && !toTextEnd)
                continue;
            return edited;
        }
        edited.parsed = model::CSSParser::parseFullWithSources(span);
        const auto &ends = edited.parsed.statementEnds;
        if (!toTextEnd && (ends.isEmpty() || ends.last().offset != span.size()))
            continue;
        if (!edited.givesHeader) {
            // Read after a statement end, where header comments are over:
            // the whole reading gives them to what follows them.
            model::CSSParseResult &result = edited.parsed.result;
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
        return edited;
    }
}

void StatementTable::oweFrom(qsizetype index)
{
    m_owed.startAt(index, m_ends.size(), [this](qsizetype first, qsizetype end, const EndShift &by) {
        for (qsizetype i = first; i < end; ++i) {
            m_ends[i].offset += by.offset;
            m_ends[i].rulesetCount += by.rulesetCount;
        }
    });
}

void StatementTable::take(const EditedStatements &edited)
{
    const qsizetype textDelta = edited.newTextEnd - edited.oldTextEnd;
    const qsizetype editedRulesets = edited.parsed.result.rulesets.size();
    const qsizetype rulesetDelta = editedRulesets - (edited.oldRulesetEnd - edited.firstRuleset);
    oweFrom(edited.m_nextEnd);
    // Most keystrokes leave as many statements as there were: then nothing
    // after the edited statements moves.
    const QList<StatementEnd> &own = edited.parsed.statementEnds;
    const qsizetype oldCount = edited.m_nextEnd - edited.m_firstEnd;
    platform::resizeStretch(m_ends, edited.m_firstEnd, oldCount, own.size());
    for (qsizetype i = 0; i < own.size(); ++i)
        m_ends[edited.m_firstEnd + i] = {own[i].offset + edited.textStart, own[i].rulesetCount + edited.firstRuleset};
    m_owed.moveStart(own.size() - oldCount);
    m_owed.add({textDelta, rulesetDelta});
    m_textSize += textDelta;
    m_rulesetCount += rulesetDelta;
}

void StatementTable::moveEndsAfter(qsizetype from, qsizetype removed, qsizetype added)
{
    oweFrom(firstEndFrom(from + removed));
    m_owed.add({added - removed, 0});
    m_textSize += added - removed;
}

void mergeEditedStatements(model::CSSFile &file, StatementTable::EditedStatements &edited,
                           const BeforeChange &beforeChange)
{
    model::CSSParseResult &result = edited.parsed.result;
    mergeRulesets(file, edited.firstRuleset, edited.oldRulesetEnd, result.rulesets, beforeChange);
    if (edited.givesHeader && file.headerComments() != result.headerComments)
        file.setHeaderComments(std::move(result.headerComments));
    if (edited.givesTrailer && file.trailerComments() != result.trailerComments)
        file.setTrailerComments(std::move(result.trailerComments));
}

} // namespace velorin::code
