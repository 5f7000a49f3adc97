#pragma once

#include <QPointF>
#include <QRect>
#include <QtGlobal>

#include <compare>
#include <optional>
#include <utility>

class QTextLayout;
class QTextLine;

namespace velorin::code {

class LineLayouts;
class TextStore;

// A screen line: a line of the text and one of the screen lines it wraps
// into. A line is laid out in segments (LineLayouts), so sub counts the
// screen lines of the line's segments as segment * SegmentStride + the screen
// line within the segment: screen lines order as they read, and naming one
// never needs the segments before it laid out (they may be far out of view).
struct ScreenLine
{
    static constexpr qsizetype SegmentStride = qsizetype(1) << 24;

    qsizetype line = 0;
    qsizetype sub = 0;

    static ScreenLine of(qsizetype line, qsizetype segment, qsizetype inSegment)
    {
        return {line, segment * SegmentStride + inSegment};
    }
    qsizetype segment() const { return sub / SegmentStride; }
    qsizetype inSegment() const { return sub % SegmentStride; }

    friend auto operator<=>(const ScreenLine &, const ScreenLine &) = default;
};

// Where the text view's characters are on screen: the screen lines its
// lines wrap into, moving through them, and the positions under a point.
// The view's area is a column of screen lines, the first of them (the top)
// at y = margin; every screen line is the layouts' lineHeight high. Only
// the segments of lines that a question walks over are laid out: the segments
// from the top to the bottom of the view, or as many screen lines as a move
// goes.
//
// The scroll bar counts rows (LineLayouts): rowOf() and atRow() turn the
// top into the bar's value and back, a long line's rows being its screen
// lines as its characters would fill them, so the bar reaches through a
// line of a megabyte without its being laid out.
class ScreenLines
{
public:
    // store and layouts: not owned; outlive this object.
    ScreenLines(const TextStore *store, LineLayouts *layouts);

    // The view's area: its height and the margin above (and left of) the
    // text, in pixels.
    void setArea(int height, int margin);
    int height() const { return m_height; }
    int margin() const { return m_margin; }
    qsizetype pageScreenLines() const;

    // An input method's text of length characters shown at position, the
    // caret cursor characters into it (length 0: none).
    void setPreedit(qsizetype position, qsizetype length, qsizetype cursor);

    // The segment that shows position and the column in its layout (the
    // preedit's caret counted, at the preedit's position).
    struct Place
    {
        qsizetype line = 0;
        qsizetype segment = 0;
        qsizetype column = 0;
    };
    Place placeOf(qsizetype position) const;
    const QTextLayout *layoutOf(ScreenLine screenLine) const;
    qsizetype screenLineCount(qsizetype line, qsizetype segment) const;
    qsizetype segmentStartPosition(qsizetype line, qsizetype segment) const;
    // The segment after (line, segment); false at the text's end.
    bool nextSegment(qsizetype &line, qsizetype &segment) const;

    ScreenLine screenLineOf(qsizetype position) const;
    ScreenLine forward(ScreenLine from, qsizetype count) const;
    ScreenLine backward(ScreenLine from, qsizetype count) const;
    // The text's last screen line.
    ScreenLine last() const;
    // The nearest screen line that is in the text.
    ScreenLine bounded(ScreenLine screenLine) const;
    // Where the top is when the text's end is at the view's bottom.
    ScreenLine lastTop() const;
    // The screen lines of line above screenLine (for tests and the view's
    // own report; lays out the segments before it).
    qsizetype screenLinesAbove(ScreenLine screenLine) const;
    // How many screen lines from from down to to, counting no further than
    // limit.
    qsizetype distance(ScreenLine from, ScreenLine to, qsizetype limit) const;

    // The first and the last line with a screen line in view from top.
    std::pair<qsizetype, qsizetype> visibleLines(ScreenLine top) const;
    // The top of a segment in the view from top; none when it is above the
    // view or below its bottom.
    std::optional<qreal> segmentTop(ScreenLine top, qsizetype line, qsizetype segment) const;

    // The caret's rectangle at position in the view from top (above or
    // below the view for a position out of it); empty for one in no screen
    // line.
    QRect caretRect(ScreenLine top, qsizetype position) const;
    // The offset nearest to point in the view from top, which may fall
    // within a character (x from the text's left edge).
    qsizetype offsetAt(ScreenLine top, QPointF point) const;

    // The caret's x at position, from the text's left edge.
    qreal caretX(qsizetype position) const;
    // The start of the character nearest to x on screenLine; a screen line
    // that wraps ends before the character that begins the next one.
    qsizetype positionIn(ScreenLine screenLine, qreal x) const;
    // Where Home and End go from position: the start and the end of its
    // screen line (a screen line that wraps ends before the character it
    // wrapped at).
    qsizetype startOfScreenLine(qsizetype position) const;
    qsizetype endOfScreenLine(qsizetype position) const;

    // The scroll bar's value for a top, and the top for a value.
    qsizetype rowOf(ScreenLine top) const;
    ScreenLine atRow(qsizetype row) const;

private:
    QTextLine textLine(ScreenLine screenLine) const;
    bool isLastOfLine(ScreenLine screenLine) const;

    const TextStore *m_store; // not owned
    LineLayouts *m_layouts;   // not owned
    int m_height = 1;
    int m_margin = 0;
    qsizetype m_preeditPosition = -1;
    qsizetype m_preeditLength = 0;
    qsizetype m_preeditCursor = 0;
};

} // namespace velorin::code
