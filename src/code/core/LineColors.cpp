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

// The first of a, b, c and d in text at or after from; -1 when none is.
// One pass, eight characters at a time where the processor allows: the
// state at a line far down a large text is carried over every character
// above it.
qsizetype indexOfAny(QStringView text, qsizetype from, char16_t a, char16_t b, char16_t c, char16_t d)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(short(a));
    const __m128i second = _mm_set1_epi16(short(b));
    const __m128i third = _mm_set1_epi16(short(c));
    const __m128i fourth = _mm_set1_epi16(short(d));
    for (; i + 8 <= size; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
        const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(eight, first), _mm_cmpeq_epi16(eight, second)),
                                           _mm_or_si128(_mm_cmpeq_epi16(eight, third), _mm_cmpeq_epi16(eight, fourth)));
        // Two mask bits per matching character.
        const uint mask = uint(_mm_movemask_epi8(found));
        if (mask != 0)
            return i + qCountTrailingZeroBits(mask) / 2;
    }
#endif
    for (; i < size; ++i) {
        const char16_t ch = chars[i];
        if (ch == a || ch == b || ch == c || ch == d)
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
    LineContext context;
    context.firstLine = line == 0;
    context.lastLine = line == m_store->lineCount() - 1;
    context.blockFollows = !context.lastLine && blockFollows(line);
    context.open = openBefore(line);
    return context;
}

LineColoring LineColors::coloringOf(qsizetype line)
{
    return colorLine(m_store->line(line), contextOf(line));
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

OpenConstruct LineColors::openBefore(qsizetype line)
{
    if (line <= 0)
        return OpenConstruct::None;
    while (m_known < line)
        carryThroughChunk();
    // The last run that begins at or before the line before.
    const auto after = std::upper_bound(m_runs.cbegin(), m_runs.cend(), line - 1,
                                        [](qsizetype number, const OpenRun &run) { return number < run.firstLine; });
    return after == m_runs.cbegin() ? OpenConstruct::None : std::prev(after)->open;
}

void LineColors::know(qsizetype firstLine, qsizetype endLine, OpenConstruct open)
{
    if (endLine <= firstLine)
        return;
    if (open != lastKnownOpen())
        m_runs.push_back({firstLine, open});
    m_known = endLine;
}

void LineColors::carryThroughChunk()
{
    // One pass over the chunk's characters, reading comments, strings and
    // unquoted urls as colorLine() does, stopping only where the state may
    // change: outside them at each "/", '"', "'" and "(" (passing over a
    // url to its end); in a comment at each "/"; in a string at its quote, a
    // backslash or a line break. The lines between two stops end as the
    // first of them left the state.
    const qsizetype next = m_known;
    const TextStore::LineRun run = m_store->runOf(next);
    const QStringView text = run.text;
    const qsizetype size = text.size();
    const auto lineEnds = qsizetype(run.breaks.size()) + (run.last ? 1 : 0);
    const auto endOf = [&](qsizetype index) {
        return index < qsizetype(run.breaks.size()) ? qsizetype(run.breaks[size_t(index)]) - 1 : size;
    };
    qsizetype index = next - run.firstLine;
    qsizetype pos = index == 0 ? 0 : run.breaks[size_t(index - 1)];
    OpenConstruct open = lastKnownOpen();
    const auto settleBefore = [&](qsizetype stop) {
        const qsizetype first = index;
        while (index < lineEnds && endOf(index) < stop)
            ++index;
        know(run.firstLine + first, run.firstLine + index, open);
    };
    const auto settleAll = [&] { settleBefore(size + 1); };
    qsizetype insideFrom = pos; // a "*/" closes only with its "*" at or after this
    for (;;) {
        switch (open) {
        case OpenConstruct::None: {
            const qsizetype stop = indexOfAny(text, pos, u'/', u'"', u'\'', u'(');
            if (stop < 0)
                return settleAll();
            settleBefore(stop);
            pos = stop + 1;
            if (text[stop] == u'(') {
                if (const qsizetype end = unquotedUrlEnd(text, stop); end >= 0)
                    pos = end;
            } else if (text[stop] == u'"') {
                open = OpenConstruct::DoubleQuotedString;
            } else if (text[stop] == u'\'') {
                open = OpenConstruct::SingleQuotedString;
            } else if (stop + 1 < size && text[stop + 1] == u'*') {
                open = OpenConstruct::Comment;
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
                open = OpenConstruct::None;
            break;
        }
        case OpenConstruct::DoubleQuotedString:
        case OpenConstruct::SingleQuotedString: {
            const char16_t quote = open == OpenConstruct::DoubleQuotedString ? u'"' : u'\'';
            const qsizetype stop = indexOfAny(text, pos, quote, u'\\', u'\n', u'\n');
            if (stop < 0) {
                // The text's last line ends the string with itself.
                settleBefore(size);
                open = OpenConstruct::None;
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
                open = OpenConstruct::None;
                pos = stop + 1;
            }
            break;
        }
        }
    }
}

} // namespace velorin::code
