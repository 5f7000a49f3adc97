#include "LineColors.h"

#include "TextStore.h"

#include <QtAlgorithms>

#include <algorithm>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velorin::code {

namespace {

// How far a selector list over several lines is followed to its "{".
constexpr int SelectorLinesAhead = 64;

// The first of a, b, c, d and e in text at or after from; -1 when none is.
// One pass, eight characters at a time where the processor allows: the
// state at a line far down a large text is carried over every character
// above it.
qsizetype indexOfAny(QStringView text, qsizetype from, char16_t a, char16_t b, char16_t c, char16_t d, char16_t e)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(short(a));
    const __m128i second = _mm_set1_epi16(short(b));
    const __m128i third = _mm_set1_epi16(short(c));
    const __m128i fourth = _mm_set1_epi16(short(d));
    const __m128i fifth = _mm_set1_epi16(short(e));
    for (; i + 8 <= size; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
        const __m128i found =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(eight, first), _mm_cmpeq_epi16(eight, second)),
                                      _mm_or_si128(_mm_cmpeq_epi16(eight, third), _mm_cmpeq_epi16(eight, fourth))),
                         _mm_cmpeq_epi16(eight, fifth));
        // Two mask bits per matching character.
        const uint mask = uint(_mm_movemask_epi8(found));
        if (mask != 0)
            return i + qCountTrailingZeroBits(mask) / 2;
    }
#endif
    for (; i < size; ++i) {
        const char16_t ch = chars[i];
        if (ch == a || ch == b || ch == c || ch == d || ch == e)
            return i;
    }
    return -1;
}

} // namespace

LineColors::LineColors(const TextStore *store)
    : m_store(store)
{
}

LineContext LineColors::contextOf(qsizetype line)
{
    LineContext context = contextAboveOf(line);
    context.blockFollows = blockFollowsOf(line);
    return context;
}

LineContext LineColors::contextAboveOf(qsizetype line)
{
    LineContext context;
    context.firstLine = line == 0;
    context.lastLine = line == m_store->lineCount() - 1;
    const LineEnd before = endBefore(line);
    context.open = before.open;
    context.group = before.group;
    return context;
}

LineColoring LineColors::coloringOf(qsizetype line)
{
    LineContext context = contextAboveOf(line);
    return colorLineIn(line, m_store->line(line), context);
}

LineColoring LineColors::colorLineIn(qsizetype line, QStringView text, LineContext &context) const
{
    context.blockFollows = false;
    LineColoring coloring = colorLine(text, context);
    if (coloring.readsBlockFollows && blockFollowsOf(line)) {
        context.blockFollows = true;
        coloring = colorLine(text, context);
    }
    return coloring;
}

bool LineColors::blockFollowsOf(qsizetype line) const
{
    return line != m_store->lineCount() - 1 && blockFollows(line);
}

void LineColors::textChangedFrom(qsizetype firstLine)
{
    // The lines before the first changed one end as they did.
    if (m_known <= firstLine)
        return;
    m_known = qMax<qsizetype>(0, firstLine);
    while (!m_runs.empty() && m_runs.back().firstLine >= m_known)
        m_runs.pop_back();
}

bool LineColors::blockFollows(qsizetype line) const
{
    const qsizetype last = qMin(m_store->lineCount() - 1, line + SelectorLinesAhead);
    for (qsizetype next = line + 1; next <= last; ++next) {
        switch (statementEndIn(m_store->line(next))) {
        case StatementEnd::Block:
            return true;
        case StatementEnd::Other:
            return false;
        case StatementEnd::None:
            break;
        }
    }
    return false;
}

LineEnd LineColors::endBefore(qsizetype line)
{
    if (line <= 0)
        return {};
    while (m_known < line)
        carryThroughChunk();
    // The last run that begins at or before the line before.
    const auto after = std::upper_bound(m_runs.cbegin(), m_runs.cend(), line - 1,
                                        [](qsizetype number, const OpenRun &run) { return number < run.firstLine; });
    return after == m_runs.cbegin() ? LineEnd() : std::prev(after)->end;
}

void LineColors::know(qsizetype firstLine, qsizetype endLine, const LineEnd &end)
{
    if (endLine <= firstLine)
        return;
    if (end != lastKnownEnd())
        m_runs.push_back({firstLine, end});
    m_known = endLine;
}

LineEnd LineColors::endOf(qsizetype line, QStringView text, qsizetype from, const LineEnd &at)
{
    if (const std::optional<LineEnd> end = lineEndWithoutColors(text, from, at))
        return *end;
    // The line opens a group that its colours decide (a value's or not): it
    // begins as the line before ended.
    const LineEnd before = lastKnownEnd();
    LineContext context;
    context.open = before.open;
    context.group = before.group;
    context.firstLine = line == 0;
    context.lastLine = line == m_store->lineCount() - 1;
    const LineColoring coloring = colorLineIn(line, text, context);
    return {coloring.open, coloring.group};
}

void LineColors::carryThroughChunk()
{
    // One pass over the chunk's characters, reading comments, strings and
    // unquoted urls as colorLine() does, stopping only where the state may
    // change: outside them at each "/", '"', "'", "(" and "[" (passing over
    // a url to its end); in a comment at each "/"; in a string at its quote,
    // a backslash or a line break. The lines between two stops end as the
    // first of them left the state. A line with a parenthesis or bracket is
    // read on from it to its end, group by group; so is a line that a
    // value's group left open reaches, which few do.
    const qsizetype next = m_known;
    const TextStore::LineRun run = m_store->runOf(next);
    const QStringView text = run.text;
    const qsizetype size = text.size();
    const auto lineEnds = qsizetype(run.breaks.size()) + (run.last ? 1 : 0);
    const auto endOfLine = [&](qsizetype index) {
        return index < qsizetype(run.breaks.size()) ? qsizetype(run.breaks[size_t(index)]) - 1 : size;
    };
    const auto startOfLine = [&](qsizetype index) { return index == 0 ? 0 : qsizetype(run.breaks[size_t(index - 1)]); };
    qsizetype index = next - run.firstLine;
    qsizetype pos = startOfLine(index);
    LineEnd state = lastKnownEnd();
    const auto settleBefore = [&](qsizetype stop) {
        const qsizetype first = index;
        while (index < lineEnds && endOfLine(index) < stop)
            ++index;
        know(run.firstLine + first, run.firstLine + index, state);
    };
    const auto settleAll = [&] { settleBefore(size + 1); };
    qsizetype insideFrom = pos; // a "*/" closes only with its "*" at or after this
    // Reads the line index from column from on, where at is open (the
    // lines before it known), and goes on at the next line; false at the
    // chunk's end.
    const auto readLineFrom = [&](qsizetype from, const LineEnd &at) {
        const qsizetype lineStart = startOfLine(index);
        const QStringView line = text.sliced(lineStart, endOfLine(index) - lineStart);
        state = endOf(run.firstLine + index, line, from - lineStart, at);
        know(run.firstLine + index, run.firstLine + index + 1, state);
        ++index;
        if (index >= lineEnds)
            return false;
        pos = insideFrom = startOfLine(index);
        return true;
    };
    for (;;) {
        if (state.group.isOpen()) {
            if (!readLineFrom(pos, state))
                return;
            continue;
        }
        switch (state.open) {
        case OpenConstruct::None: {
            const qsizetype stop = indexOfAny(text, pos, u'/', u'"', u'\'', u'(', u'[');
            if (stop < 0)
                return settleAll();
            settleBefore(stop);
            pos = stop + 1;
            if (text[stop] == u'(' || text[stop] == u'[') {
                const qsizetype end = text[stop] == u'(' ? unquotedUrlEnd(text, stop) : -1;
                if (end >= 0) {
                    pos = end;
                } else if (!readLineFrom(stop, LineEnd())) {
                    return;
                }
            } else if (text[stop] == u'"') {
                state.open = OpenConstruct::DoubleQuotedString;
            } else if (text[stop] == u'\'') {
                state.open = OpenConstruct::SingleQuotedString;
            } else if (stop + 1 < size && text[stop + 1] == u'*') {
                state.open = OpenConstruct::Comment;
                insideFrom = stop + 2;
                pos = stop + 2;
            }
            break;
        }
        case OpenConstruct::Comment: {
            const qsizetype stop = text.indexOf(u'/', pos);
            if (stop < 0)
                return settleAll();
            settleBefore(stop);
            pos = stop + 1;
            if (stop - 1 >= insideFrom && text[stop - 1] == u'*')
                state.open = OpenConstruct::None;
            break;
        }
        case OpenConstruct::DoubleQuotedString:
        case OpenConstruct::SingleQuotedString: {
            const char16_t quote = state.open == OpenConstruct::DoubleQuotedString ? u'"' : u'\'';
            const qsizetype stop = indexOfAny(text, pos, quote, u'\\', u'\n', u'\n', u'\n');
            if (stop < 0) {
                // The text's last line ends the string with itself.
                settleBefore(size);
                state.open = OpenConstruct::None;
                return settleAll();
            }
            settleBefore(stop);
            if (text[stop] == u'\\') {
                // Escapes the next character, a line break too (the string
                // goes on on the next line); at the text's end, it is left
                // open as a line ending so leaves it.
                if (stop + 1 == size)
                    return settleAll();
                pos = stop + 2;
            } else {
                // Its closing quote, or the end of its line.
                state.open = OpenConstruct::None;
                pos = stop + 1;
            }
            break;
        }
        }
    }
}

} // namespace velorin::code
