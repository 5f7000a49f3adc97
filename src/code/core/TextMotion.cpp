/*
 * Turns moves over the whole text into moves within one line. lineOf() finds the line that holds
 * an offset, the text library's function works on that line's characters and the column, and the
 * line's start is added back to its result. The characters passed on exclude the line break, so
 * functions that can meet a break at a line's edge handle it themselves. Nothing is kept between
 * calls.
 */
#include "TextMotion.h"

#include "TextStore.h"

namespace velorin::code {

namespace {

// The line that holds a position: its characters without the line break,
// the offset of the first, and the position's index in them.
struct Line
{
    QStringView text;
    qsizetype start = 0;
    qsizetype column = 0;

    // True on the line break, and at the text's end on the last line.
    bool atEnd() const { return column >= text.size(); }
    std::pair<qsizetype, qsizetype> offsets(std::pair<qsizetype, qsizetype> span) const
    {
        return {start + span.first, start + span.second};
    }
};

Line lineOf(const TextStore &store, qsizetype position)
{
    // lineAt() asserts its range, so an offset outside the text is moved to the nearer end first.
    position = qBound<qsizetype>(0, position, store.length());
    const qsizetype line = store.lineAt(position);
    const qsizetype start = store.lineStart(line);
    return {store.line(line), start, position - start};
}

} // namespace

qsizetype nextCharacter(const TextStore &store, qsizetype position)
{
    if (position >= store.length())
        return store.length();
    const Line line = lineOf(store, position);
    // Short of the text's end, a line's end always has a break after it, so adding 1 stays within
    // the text.
    if (line.atEnd())
        return line.start + line.column + 1; // the line break
    return line.start + text::nextCharacter(line.text, line.column);
}

qsizetype previousCharacter(const TextStore &store, qsizetype position)
{
    if (position <= 0)
        return 0;
    const Line line = lineOf(store, position);
    // Column 0 past offset 0 means a line comes before: in "ab\ncd", position 3 gives 2, the
    // offset of the break.
    if (line.column == 0)
        return line.start - 1; // the line break
    return line.start + text::previousCharacter(line.text, line.column);
}

qsizetype backspaceStart(const TextStore &store, qsizetype position)
{
    if (position <= 0)
        return 0;
    const Line line = lineOf(store, position);
    if (line.column == 0)
        return line.start - 1;
    return line.start + text::backspaceStart(line.text, line.column);
}

qsizetype characterStartAt(const TextStore &store, qsizetype position)
{
    const Line line = lineOf(store, position);
    return line.start + text::characterStartAt(line.text, line.column);
}

bool keepsCharactersWhole(const TextStore &store, qsizetype start, qsizetype end)
{
    const Line last = lineOf(store, end);
    if (text::characterStartAt(last.text, last.column) != last.column)
        return false;
    // An edit that reaches past its first line's break goes to the end of
    // that line's last character.
    const Line first = lineOf(store, start);
    // In "ab\ncd", replacing [1, 4) checks column 1 of "cd" above and columns 1 to 2 of "ab" here.
    const qsizetype endColumn = first.start == last.start ? last.column : first.text.size();
    return text::keepsCharactersWhole(first.text, first.column, endColumn);
}

qsizetype nextWordStart(const TextStore &store, qsizetype position)
{
    const Line line = lineOf(store, position);
    if (line.atEnd()) {
        const qsizetype number = store.lineAt(line.start);
        return number + 1 < store.lineCount() ? store.lineStart(number + 1) : store.length();
    }
    return line.start + text::nextWordStart(line.text, line.column);
}

qsizetype previousWordStart(const TextStore &store, qsizetype position)
{
    const Line line = lineOf(store, position);
    // On the first line start - 1 would be -1, hence the bound.
    if (line.column == 0)
        return qMax<qsizetype>(0, line.start - 1);
    return line.start + text::previousWordStart(line.text, line.column);
}

std::pair<qsizetype, qsizetype> wordAround(const TextStore &store, qsizetype position)
{
    const Line line = lineOf(store, position);
    return line.offsets(text::wordAround(line.text, line.column));
}

std::pair<qsizetype, qsizetype> readingWordAt(const TextStore &store, qsizetype position)
{
    const Line line = lineOf(store, position);
    if (line.atEnd()) {
        const qsizetype at = line.start + line.column;
        // At the text's end there is no break to take, and the range is empty.
        return {at, qMin(at + 1, store.length())}; // the line break
    }
    return line.offsets(text::readingWordAt(line.text, line.column));
}

} // namespace velorin::code
