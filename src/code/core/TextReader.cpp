/*
 * Compares characters and finds line bounds through text(), reading a bounded range at a time.
 * Both base functions stop reading at the first mismatch or line break that settles the answer.
 * StringReader searches its view directly instead.
 */
#include "TextReader.h"

namespace velorin::code {

namespace {

// How much of the text lineAround() reads at a time.
constexpr qsizetype ReadChars = 4096;

} // namespace

bool TextReader::holdsAt(qsizetype position, QStringView chars) const
{
    // When chars is longer than the text the right side is negative, so every position is refused.
    if (position < 0 || position > length() - chars.size())
        return false;
    // Ranges larger than lineAround()'s: each read copies them.
    constexpr qsizetype Range = 16 * ReadChars;
    for (qsizetype done = 0; done < chars.size(); done += Range) {
        const qsizetype count = qMin(Range, chars.size() - done);
        if (text(position + done, count) != chars.sliced(done, count))
            return false;
    }
    return true;
}

TextReader::Line TextReader::lineAround(qsizetype position) const
{
    Line line{0, length()};
    // Searches only before position, so a break at position itself ends the line rather than
    // starting it.
    for (qsizetype end = position; end > 0;) {
        const qsizetype from = qMax<qsizetype>(0, end - ReadChars);
        const qsizetype at = text(from, end - from).lastIndexOf(u'\n');
        if (at >= 0) {
            line.start = from + at + 1;
            break;
        }
        end = from;
    }
    for (qsizetype from = position; from < line.end;) {
        const qsizetype count = qMin(ReadChars, line.end - from);
        const qsizetype at = text(from, count).indexOf(u'\n');
        if (at >= 0) {
            line.end = from + at;
            break;
        }
        from += count;
    }
    return line;
}

TextReader::Line StringReader::lineAround(qsizetype position) const
{
    // With no break before, -1 + 1 gives 0. In "ab\ncd", position 2 gives {0, 2} and position 3
    // gives {3, 5}.
    const qsizetype start = position == 0 ? 0 : m_text.first(position).lastIndexOf(u'\n') + 1;
    const qsizetype end = m_text.indexOf(u'\n', position);
    return {start, end < 0 ? m_text.size() : end};
}

} // namespace velorin::code
