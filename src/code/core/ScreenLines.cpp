/*
 * Translates between text positions, screen lines and points in the view for wrapped text. A text
 * line is cut into segments, each with a layout of its own, and a screen line is named by its
 * line, its segment and its index inside that segment. Lookups take a position to its line through
 * the store, then to its segment and layout through the line layouts; walks go segment by segment
 * from a given place, so their cost grows with the distance. The area and the preedit are shared
 * state: set them before asking about anything visible or composed.
 */
#include "ScreenLines.h"

#include "LineLayouts.h"
#include "TextMotion.h"
#include "TextStore.h"

#include <QTextLayout>

namespace velorin::code {

// Both pointers are kept and followed by nearly every call, so the store and the layouts have to
// outlive this object.
ScreenLines::ScreenLines(const TextStore *store, LineLayouts *layouts)
    : m_store(store)
    , m_layouts(layouts)
{
}

void ScreenLines::setArea(int height, int margin)
{
    m_height = height;
    m_margin = margin;
}

qsizetype ScreenLines::pageScreenLines() const
{
    // At least one, so that paging still moves in a view lower than a line. With height 605,
    // margin 5 and line height 20 this is 600 / 20 = 30.
    return qMax(1, (m_height - m_margin) / m_layouts->lineHeight());
}

void ScreenLines::setPreedit(qsizetype position, qsizetype length, qsizetype cursor)
{
    // An empty preedit is stored as position -1, which no text position equals, so placeOf() and
    // offsetAt() then ignore the length and cursor kept beside it.
    m_preeditPosition = length > 0 ? position : -1;
    m_preeditLength = length;
    m_preeditCursor = cursor;
}

// --- Segments ---------------------------------------------------------------

ScreenLines::Place ScreenLines::placeOf(qsizetype position) const
{
    Place place;
    place.line = m_store->lineAt(position);
    const qsizetype column = position - m_store->lineStart(place.line);
    place.segment = m_layouts->segmentAt(place.line, column);
    // From here on the column counts from the segment's start, which is what the segment's layout
    // expects.
    place.column = column - m_layouts->segmentRange(place.line, place.segment).first;
    // At the place being composed the caret stands inside the preedit text, so its cursor is
    // added: column 10 with the preedit cursor at 2 gives layout column 12.
    if (position == m_preeditPosition)
        place.column += m_preeditCursor;
    return place;
}

const QTextLayout *ScreenLines::layoutOf(ScreenLine screenLine) const
{
    return m_layouts->geometry(screenLine.line, screenLine.segment());
}

QTextLine ScreenLines::textLine(ScreenLine screenLine) const
{
    const QTextLayout *layout = layoutOf(screenLine);
    // An index past the segment's last screen line gives that last one, so a place whose segment
    // has since come to wrap into fewer lines still finds a line.
    return layout->lineAt(int(qMin<qsizetype>(screenLine.inSegment(), layout->lineCount() - 1)));
}

qsizetype ScreenLines::screenLineCount(qsizetype line, qsizetype segment) const
{
    return m_layouts->screenLineCount(line, segment);
}

qsizetype ScreenLines::segmentStartPosition(qsizetype line, qsizetype segment) const
{
    return m_store->lineStart(line) + m_layouts->segmentRange(line, segment).first;
}

// Steps to the following segment, crossing into the next text line after a line's last one. At the
// end of the text it returns false and leaves both arguments as they were; forward() relies on
// that to name the last screen line.
bool ScreenLines::nextSegment(qsizetype &line, qsizetype &segment) const
{
    if (segment + 1 < m_layouts->segmentCount(line)) {
        ++segment;
        return true;
    }
    if (line + 1 >= m_store->lineCount())
        return false;
    ++line;
    segment = 0;
    return true;
}

bool ScreenLines::isLastOfLine(ScreenLine screenLine) const
{
    return screenLine.segment() + 1 >= m_layouts->segmentCount(screenLine.line)
        && screenLine.inSegment() + 1 >= screenLineCount(screenLine.line, screenLine.segment());
}

// --- Moving through screen lines ---------------------------------------------

ScreenLine ScreenLines::screenLineOf(qsizetype position) const
{
    const Place place = placeOf(position);
    const QTextLayout *layout = m_layouts->geometry(place.line, place.segment);
    const QTextLine screenLine = layout->lineForTextPosition(int(place.column));
    // A column for which the layout has no line falls to the segment's last screen line, or to
    // index 0 if the layout has none.
    return ScreenLine::of(place.line, place.segment,
                          screenLine.isValid() ? screenLine.lineNumber() : qMax(0, layout->lineCount() - 1));
}

// Skips whole segments until count fits into one, and stops at the last screen line of the text
// when count runs past it.
ScreenLine ScreenLines::forward(ScreenLine from, qsizetype count) const
{
    qsizetype line = from.line;
    qsizetype segment = from.segment();
    qsizetype sub = from.inSegment();
    while (count > 0) {
        const qsizetype inSegment = screenLineCount(line, segment);
        const qsizetype left = inSegment - 1 - sub;
        if (count <= left)
            return ScreenLine::of(line, segment, sub + count);
        if (!nextSegment(line, segment))
            return ScreenLine::of(line, segment, inSegment - 1);
        // The screen lines left in this segment, and one more for the step onto the next one's
        // first. From index 1 of 4 with count 5: left is 2, count becomes 2, and the walk ends at
        // index 2 of the next segment if that is long enough.
        count -= left + 1;
        sub = 0;
    }
    return ScreenLine::of(line, segment, sub);
}

// The mirror of forward(), stopping at the first screen line of the text.
ScreenLine ScreenLines::backward(ScreenLine from, qsizetype count) const
{
    qsizetype line = from.line;
    qsizetype segment = from.segment();
    qsizetype sub = from.inSegment();
    while (count > 0) {
        if (count <= sub)
            return ScreenLine::of(line, segment, sub - count);
        if (line == 0 && segment == 0)
            return ScreenLine::of(0, 0, 0);
        // Uses up the sub lines above in this segment and the step onto the previous one's last.
        // From index 1 with count 5, 3 remain; in a previous segment of 4 screen lines that leads
        // from index 3 to index 0.
        count -= sub + 1;
        if (segment > 0) {
            --segment;
        } else {
            --line;
            segment = m_layouts->segmentCount(line) - 1;
        }
        sub = screenLineCount(line, segment) - 1;
    }
    return ScreenLine::of(line, segment, sub);
}

ScreenLine ScreenLines::last() const
{
    const qsizetype line = m_store->lineCount() - 1;
    const qsizetype segment = m_layouts->segmentCount(line) - 1;
    return ScreenLine::of(line, segment, screenLineCount(line, segment) - 1);
}

ScreenLine ScreenLines::bounded(ScreenLine screenLine) const
{
    // The order matters: the segment count is asked of the line already bounded, and the screen
    // line count of the segment already bounded, so neither is asked about a place that does not
    // exist.
    const qsizetype line = qBound<qsizetype>(0, screenLine.line, m_store->lineCount() - 1);
    const qsizetype segment = qBound<qsizetype>(0, screenLine.segment(), m_layouts->segmentCount(line) - 1);
    const qsizetype sub = qBound<qsizetype>(0, screenLine.inSegment(), screenLineCount(line, segment) - 1);
    return ScreenLine::of(line, segment, sub);
}

ScreenLine ScreenLines::lastTop() const
{
    // One less than a page, since the top line is itself part of the page: with 100 screen lines
    // and a page of 30 the top is index 99 - 29 = 70. A text shorter than a page gives its first
    // screen line.
    return backward(last(), pageScreenLines() - 1);
}

qsizetype ScreenLines::screenLinesAbove(ScreenLine screenLine) const
{
    // Counts within the screen line's own text line only: index 2 after segments of 3 and 4 screen
    // lines gives 2 + 3 + 4 = 9.
    qsizetype above = screenLine.inSegment();
    for (qsizetype segment = 0; segment < screenLine.segment(); ++segment)
        above += screenLineCount(screenLine.line, segment);
    return above;
}

// How many screen lines to stands below from, or 0 when it does not. The walk ends once limit is
// reached, so a far target costs no more than a near one; the result may then exceed limit, as
// segments are added whole, and means only "at least this far".
qsizetype ScreenLines::distance(ScreenLine from, ScreenLine to, qsizetype limit) const
{
    if (to <= from)
        return 0;
    qsizetype line = from.line;
    qsizetype segment = from.segment();
    // Starts below zero because the first segment is added in full. From index 2 of 5 to index 1
    // of the next segment: -2 + 5 + 1 = 4.
    qsizetype distance = -from.inSegment();
    while ((line < to.line || (line == to.line && segment < to.segment())) && distance < limit) {
        distance += screenLineCount(line, segment);
        if (!nextSegment(line, segment))
            return distance;
    }
    if (line == to.line && segment == to.segment())
        distance += to.inSegment();
    return distance;
}

// --- The view's area -----------------------------------------------------------

std::pair<qsizetype, qsizetype> ScreenLines::visibleLines(ScreenLine top) const
{
    const qreal lineHeight = m_layouts->lineHeight();
    // The top segment may begin above the view: its y is moved up by the screen lines scrolled
    // past.
    qreal y = m_margin - top.inSegment() * lineHeight;
    qsizetype line = top.line;
    qsizetype segment = top.segment();
    for (;;) {
        y += screenLineCount(line, segment) * lineHeight;
        qsizetype nextLine = line;
        if (y >= m_height || !nextSegment(nextLine, segment))
            break;
        line = nextLine;
    }
    return {top.line, line};
}

// The y of a segment's first screen line, or nothing when the segment comes before the top's or
// starts below the view. For the top's own segment it can be negative.
std::optional<qreal> ScreenLines::segmentTop(ScreenLine top, qsizetype line, qsizetype segment) const
{
    if (line < top.line || (line == top.line && segment < top.segment()))
        return std::nullopt;
    const qreal lineHeight = m_layouts->lineHeight();
    qreal y = m_margin - top.inSegment() * lineHeight;
    qsizetype atLine = top.line;
    qsizetype atSegment = top.segment();
    while (atLine < line || (atLine == line && atSegment < segment)) {
        y += screenLineCount(atLine, atSegment) * lineHeight;
        if (y > m_height || !nextSegment(atLine, atSegment))
            return std::nullopt;
    }
    return y;
}

QRect ScreenLines::caretRect(ScreenLine top, qsizetype position) const
{
    // Bounded before any lookup, so a position beyond the text gives the caret at its end.
    position = qBound<qsizetype>(0, position, m_store->length());
    const Place place = placeOf(position);
    const std::optional<qreal> segmentY = segmentTop(top, place.line, place.segment);
    const QTextLayout *layout = m_layouts->geometry(place.line, place.segment);
    const QTextLine screenLine = layout->lineForTextPosition(int(place.column));
    if (!screenLine.isValid())
        return {};
    const int lineHeight = m_layouts->lineHeight();
    // A segment out of view: above the view, or below it.
    const bool above = ScreenLine::of(place.line, place.segment, 0) < ScreenLine::of(top.line, top.segment(), 0);
    const qreal y = segmentY ? *segmentY : (above ? -lineHeight : m_height);
    const qreal x = m_margin + screenLine.cursorToX(int(place.column));
    // Rounded outwards to whole pixels: a caret at x 10.4 covers 10 to 12, two pixels wide.
    return QRectF(x, y + screenLine.y(), 1, lineHeight).toAlignedRect();
}

qsizetype ScreenLines::offsetAt(ScreenLine top, QPointF point) const
{
    const qreal lineHeight = m_layouts->lineHeight();
    const qreal x = point.x() - m_margin;
    if (point.y() < 0) {
        // Above the view the point counts as on the top screen line, so only its x matters.
        const QTextLine screenLine = textLine(top);
        return segmentStartPosition(top.line, top.segment()) + screenLine.xToCursor(x);
    }
    qreal y = m_margin - top.inSegment() * lineHeight;
    qsizetype line = top.line;
    qsizetype segment = top.segment();
    for (;;) {
        const QTextLayout *layout = m_layouts->geometry(line, segment);
        const qreal height = qMax(1, layout->lineCount()) * lineHeight;
        qsizetype nextLine = line;
        qsizetype next = segment;
        const bool lastSegment = !nextSegment(nextLine, next);
        // Settles on the segment that holds the point, the last one of the text, or the first that
        // reaches below the view, so a point far below does not lay out the rest of the text.
        if (point.y() < y + height || lastSegment || y + height > m_height) {
            // With the segment at y -40 and line height 20, a point at 15 gives 55 / 20, index 2.
            // The bounds catch points in the top margin and below the last screen line.
            const int index = qBound(0, int((point.y() - y) / lineHeight), layout->lineCount() - 1);
            const QTextLine screenLine = layout->lineAt(index);
            qsizetype column = screenLine.xToCursor(x);
            const qsizetype start = segmentStartPosition(line, segment);
            const auto [from, end] = m_layouts->segmentRange(line, segment);
            const bool composing = m_preeditPosition >= 0 && m_store->lineAt(m_preeditPosition) == line
                && m_layouts->segmentAt(line, m_preeditPosition - m_store->lineStart(line)) == segment;
            // The layout's columns include the preedit, the store's do not. With 3 units composed
            // at 10, column 15 becomes 12, and 12, inside the preedit, becomes 10.
            if (composing) {
                const qsizetype at = m_preeditPosition - start;
                if (column > at)
                    column = qMax(at, column - m_preeditLength);
            }
            // Past the end of a segment that the next one goes on from: its
            // last character (the segment's end is where the next one shows).
            if (column >= end - from && segment + 1 < m_layouts->segmentCount(line))
                return previousCharacter(*m_store, start + end - from);
            return start + qBound<qsizetype>(0, column, end - from);
        }
        y += height;
        line = nextLine;
        segment = next;
    }
}

// --- Columns -------------------------------------------------------------------

qreal ScreenLines::caretX(qsizetype position) const
{
    const qsizetype line = m_store->lineAt(position);
    const qsizetype column = position - m_store->lineStart(line);
    const qsizetype segment = m_layouts->segmentAt(line, column);
    const int inSegment = int(column - m_layouts->segmentRange(line, segment).first);
    const QTextLine screenLine = m_layouts->geometry(line, segment)->lineForTextPosition(inSegment);
    return screenLine.isValid() ? screenLine.cursorToX(inSegment) : 0;
}

qsizetype ScreenLines::positionIn(ScreenLine screenLine, qreal x) const
{
    const QTextLayout *layout = layoutOf(screenLine);
    const QTextLine text = textLine(screenLine);
    qsizetype column = text.xToCursor(x);
    const auto [from, end] = m_layouts->segmentRange(screenLine.line, screenLine.segment());
    const qsizetype start = m_store->lineStart(screenLine.line) + from;
    const qsizetype textEnd = text.textStart() + text.textLength();
    // A wrapped screen line ends before the character that begins the next
    // one.
    if (!isLastOfLine(screenLine) && column >= textEnd) {
        if (screenLine.inSegment() < layout->lineCount() - 1)
            column = textEnd - 1;
        else
            return previousCharacter(*m_store, start + (end - from));
    }
    // One unit back from a wrap can fall inside a character of several units, so the result is
    // moved to that character's start.
    return characterStartAt(*m_store, start + qBound<qsizetype>(0, column, end - from));
}

qsizetype ScreenLines::startOfScreenLine(qsizetype position) const
{
    const qsizetype line = m_store->lineAt(position);
    const qsizetype column = position - m_store->lineStart(line);
    const qsizetype segment = m_layouts->segmentAt(line, column);
    const qsizetype start = segmentStartPosition(line, segment);
    const QTextLine screenLine = m_layouts->geometry(line, segment)->lineForTextPosition(int(position - start));
    if (!screenLine.isValid())
        return position;
    return start + screenLine.textStart();
}

qsizetype ScreenLines::endOfScreenLine(qsizetype position) const
{
    const qsizetype line = m_store->lineAt(position);
    const qsizetype column = position - m_store->lineStart(line);
    const qsizetype segment = m_layouts->segmentAt(line, column);
    const auto [from, segmentEnd] = m_layouts->segmentRange(line, segment);
    const qsizetype start = m_store->lineStart(line) + from;
    const QTextLayout *layout = m_layouts->geometry(line, segment);
    const QTextLine screenLine = layout->lineForTextPosition(int(position - start));
    if (!screenLine.isValid())
        return position;
    // Relative to the segment, as the layout counts. What follows depends on whether the screen
    // line ends at a wrap, at a segment's end or at the end of the text line.
    qsizetype end = screenLine.textStart() + screenLine.textLength();
    const bool lastInSegment = screenLine.lineNumber() >= layout->lineCount() - 1;
    if (!lastInSegment) {
        // A screen line that wraps ends before the character it wrapped
        // after (the offset after it shows at the next one's start), which
        // may be more than one UTF-16 unit.
        if (end > screenLine.textStart())
            return qMax(start + screenLine.textStart(),
                        previousCharacter(*m_store, start + qMin(end, segmentEnd - from)));
    } else if (segment + 1 < m_layouts->segmentCount(line)) {
        // The segment's end shows at the start of the next one.
        return qMax(start + screenLine.textStart(), previousCharacter(*m_store, start + (segmentEnd - from)));
    }
    // The last screen line of the text line: its end is a place of its own, held within the
    // segment's length.
    return start + qMin(end, segmentEnd - from);
}

// --- Rows ----------------------------------------------------------------------

qsizetype ScreenLines::rowOf(ScreenLine top) const
{
    const qsizetype before = m_layouts->rowsBefore(top.line);
    const qsizetype rows = m_layouts->rowsOf(top.line);
    // A line of one row needs no layout to answer.
    if (rows <= 1)
        return before;
    const qsizetype column = m_layouts->segmentRange(top.line, top.segment()).first + textLine(top).textStart();
    // With rows of 80 characters, a screen line starting at column 170 is 2 rows into its line;
    // the bound keeps it from running into the next line's rows.
    return before + qMin(rows - 1, column / m_layouts->rowLength());
}

// The screen line that holds the row's first character. rowOf() need not give the same row back:
// row 2 of 80 characters begins at 160, but if the screen line there starts at 140, rowOf() says
// row 1.
ScreenLine ScreenLines::atRow(qsizetype row) const
{
    const auto [line, inLine] = m_layouts->lineOfRow(row);
    if (inLine == 0)
        return ScreenLine::of(line, 0, 0);
    // Kept within the line, as its last row may be counted beyond the text it has.
    const qsizetype column = qMin(inLine * m_layouts->rowLength(), m_store->lineLength(line));
    const qsizetype segment = m_layouts->segmentAt(line, column);
    const QTextLayout *layout = m_layouts->geometry(line, segment);
    const QTextLine screenLine =
        layout->lineForTextPosition(int(column - m_layouts->segmentRange(line, segment).first));
    return ScreenLine::of(line, segment, screenLine.isValid() ? screenLine.lineNumber() : layout->lineCount() - 1);
}

} // namespace velorin::code
