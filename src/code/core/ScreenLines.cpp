#include "ScreenLines.h"

#include "LineLayouts.h"
#include "TextMotion.h"
#include "TextStore.h"

#include <QTextLayout>

namespace velorin::code {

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
    return qMax(1, (m_height - m_margin) / m_layouts->lineHeight());
}

void ScreenLines::setPreedit(qsizetype position, qsizetype length, qsizetype cursor)
{
    m_preeditPosition = length > 0 ? position : -1;
    m_preeditLength = length;
    m_preeditCursor = cursor;
}

// --- Pieces ------------------------------------------------------------------

ScreenLines::Place ScreenLines::placeOf(qsizetype position) const
{
    Place place;
    place.line = m_store->lineAt(position);
    const qsizetype column = position - m_store->lineStart(place.line);
    place.piece = m_layouts->pieceAt(place.line, column);
    place.column = column - m_layouts->pieceRange(place.line, place.piece).first;
    if (position == m_preeditPosition)
        place.column += m_preeditCursor;
    return place;
}

const QTextLayout *ScreenLines::layoutOf(ScreenLine screenLine) const
{
    return m_layouts->geometry(screenLine.line, screenLine.piece());
}

QTextLine ScreenLines::textLine(ScreenLine screenLine) const
{
    const QTextLayout *layout = layoutOf(screenLine);
    return layout->lineAt(int(qMin<qsizetype>(screenLine.inPiece(), layout->lineCount() - 1)));
}

qsizetype ScreenLines::screenLineCount(qsizetype line, qsizetype piece) const
{
    return m_layouts->screenLineCount(line, piece);
}

qsizetype ScreenLines::pieceStartPosition(qsizetype line, qsizetype piece) const
{
    return m_store->lineStart(line) + m_layouts->pieceRange(line, piece).first;
}

bool ScreenLines::nextPiece(qsizetype &line, qsizetype &piece) const
{
    if (piece + 1 < m_layouts->pieceCount(line)) {
        ++piece;
        return true;
    }
    if (line + 1 >= m_store->lineCount())
        return false;
    ++line;
    piece = 0;
    return true;
}

bool ScreenLines::isLastOfLine(ScreenLine screenLine) const
{
    return screenLine.piece() + 1 >= m_layouts->pieceCount(screenLine.line)
        && screenLine.inPiece() + 1 >= screenLineCount(screenLine.line, screenLine.piece());
}

// --- Moving through screen lines ---------------------------------------------

ScreenLine ScreenLines::screenLineOf(qsizetype position) const
{
    const Place place = placeOf(position);
    const QTextLayout *layout = m_layouts->geometry(place.line, place.piece);
    const QTextLine screenLine = layout->lineForTextPosition(int(place.column));
    return ScreenLine::of(place.line, place.piece,
                          screenLine.isValid() ? screenLine.lineNumber() : qMax(0, layout->lineCount() - 1));
}

ScreenLine ScreenLines::forward(ScreenLine from, qsizetype count) const
{
    qsizetype line = from.line;
    qsizetype piece = from.piece();
    qsizetype sub = from.inPiece();
    while (count > 0) {
        const qsizetype inPiece = screenLineCount(line, piece);
        const qsizetype left = inPiece - 1 - sub;
        if (count <= left)
            return ScreenLine::of(line, piece, sub + count);
        if (!nextPiece(line, piece))
            return ScreenLine::of(line, piece, inPiece - 1);
        count -= left + 1;
        sub = 0;
    }
    return ScreenLine::of(line, piece, sub);
}

ScreenLine ScreenLines::backward(ScreenLine from, qsizetype count) const
{
    qsizetype line = from.line;
    qsizetype piece = from.piece();
    qsizetype sub = from.inPiece();
    while (count > 0) {
        if (count <= sub)
            return ScreenLine::of(line, piece, sub - count);
        if (line == 0 && piece == 0)
            return ScreenLine::of(0, 0, 0);
        count -= sub + 1;
        if (piece > 0) {
            --piece;
        } else {
            --line;
            piece = m_layouts->pieceCount(line) - 1;
        }
        sub = screenLineCount(line, piece) - 1;
    }
    return ScreenLine::of(line, piece, sub);
}

ScreenLine ScreenLines::last() const
{
    const qsizetype line = m_store->lineCount() - 1;
    const qsizetype piece = m_layouts->pieceCount(line) - 1;
    return ScreenLine::of(line, piece, screenLineCount(line, piece) - 1);
}

ScreenLine ScreenLines::bounded(ScreenLine screenLine) const
{
    const qsizetype line = qBound<qsizetype>(0, screenLine.line, m_store->lineCount() - 1);
    const qsizetype piece = qBound<qsizetype>(0, screenLine.piece(), m_layouts->pieceCount(line) - 1);
    const qsizetype sub = qBound<qsizetype>(0, screenLine.inPiece(), screenLineCount(line, piece) - 1);
    return ScreenLine::of(line, piece, sub);
}

ScreenLine ScreenLines::lastTop() const
{
    return backward(last(), pageScreenLines() - 1);
}

qsizetype ScreenLines::screenLinesAbove(ScreenLine screenLine) const
{
    qsizetype above = screenLine.inPiece();
    for (qsizetype piece = 0; piece < screenLine.piece(); ++piece)
        above += screenLineCount(screenLine.line, piece);
    return above;
}

qsizetype ScreenLines::distance(ScreenLine from, ScreenLine to, qsizetype limit) const
{
    if (to <= from)
        return 0;
    qsizetype line = from.line;
    qsizetype piece = from.piece();
    qsizetype distance = -from.inPiece();
    while ((line < to.line || (line == to.line && piece < to.piece())) && distance < limit) {
        distance += screenLineCount(line, piece);
        if (!nextPiece(line, piece))
            return distance;
    }
    if (line == to.line && piece == to.piece())
        distance += to.inPiece();
    return distance;
}

// --- The view's area -----------------------------------------------------------

std::pair<qsizetype, qsizetype> ScreenLines::visibleLines(ScreenLine top) const
{
    const qreal lineHeight = m_layouts->lineHeight();
    qreal y = m_margin - top.inPiece() * lineHeight;
    qsizetype line = top.line;
    qsizetype piece = top.piece();
    for (;;) {
        y += screenLineCount(line, piece) * lineHeight;
        qsizetype nextLine = line;
        if (y >= m_height || !nextPiece(nextLine, piece))
            break;
        line = nextLine;
    }
    return {top.line, line};
}

std::optional<qreal> ScreenLines::pieceTop(ScreenLine top, qsizetype line, qsizetype piece) const
{
    if (line < top.line || (line == top.line && piece < top.piece()))
        return std::nullopt;
    const qreal lineHeight = m_layouts->lineHeight();
    qreal y = m_margin - top.inPiece() * lineHeight;
    qsizetype atLine = top.line;
    qsizetype atPiece = top.piece();
    while (atLine < line || (atLine == line && atPiece < piece)) {
        y += screenLineCount(atLine, atPiece) * lineHeight;
        if (y > m_height || !nextPiece(atLine, atPiece))
            return std::nullopt;
    }
    return y;
}

QRect ScreenLines::caretRect(ScreenLine top, qsizetype position) const
{
    position = qBound<qsizetype>(0, position, m_store->length());
    const Place place = placeOf(position);
    const std::optional<qreal> pieceY = pieceTop(top, place.line, place.piece);
    const QTextLayout *layout = m_layouts->geometry(place.line, place.piece);
    const QTextLine screenLine = layout->lineForTextPosition(int(place.column));
    if (!screenLine.isValid())
        return {};
    const int lineHeight = m_layouts->lineHeight();
    // A piece out of view: above the view, or below it.
    const bool above = ScreenLine::of(place.line, place.piece, 0) < ScreenLine::of(top.line, top.piece(), 0);
    const qreal y = pieceY ? *pieceY : (above ? -lineHeight : m_height);
    const qreal x = m_margin + screenLine.cursorToX(int(place.column));
    return QRectF(x, y + screenLine.y(), 1, lineHeight).toAlignedRect();
}

qsizetype ScreenLines::offsetAt(ScreenLine top, QPointF point) const
{
    const qreal lineHeight = m_layouts->lineHeight();
    const qreal x = point.x() - m_margin;
    if (point.y() < 0) {
        const QTextLine screenLine = textLine(top);
        return pieceStartPosition(top.line, top.piece()) + screenLine.xToCursor(x);
    }
    qreal y = m_margin - top.inPiece() * lineHeight;
    qsizetype line = top.line;
    qsizetype piece = top.piece();
    for (;;) {
        const QTextLayout *layout = m_layouts->geometry(line, piece);
        const qreal height = qMax(1, layout->lineCount()) * lineHeight;
        qsizetype nextLine = line;
        qsizetype next = piece;
        const bool lastPiece = !nextPiece(nextLine, next);
        if (point.y() < y + height || lastPiece || y + height > m_height) {
            const int index = qBound(0, int((point.y() - y) / lineHeight), layout->lineCount() - 1);
            const QTextLine screenLine = layout->lineAt(index);
            qsizetype column = screenLine.xToCursor(x);
            const qsizetype start = pieceStartPosition(line, piece);
            const auto [from, end] = m_layouts->pieceRange(line, piece);
            const bool composing = m_preeditPosition >= 0 && m_store->lineAt(m_preeditPosition) == line
                && m_layouts->pieceAt(line, m_preeditPosition - m_store->lineStart(line)) == piece;
            if (composing) {
                const qsizetype at = m_preeditPosition - start;
                if (column > at)
                    column = qMax(at, column - m_preeditLength);
            }
            // Past the end of a piece that the next one goes on from: its
            // last character (the piece's end is where the next one shows).
            if (column >= end - from && piece + 1 < m_layouts->pieceCount(line))
                return previousCharacter(*m_store, start + end - from);
            return start + qBound<qsizetype>(0, column, end - from);
        }
        y += height;
        line = nextLine;
        piece = next;
    }
}

// --- Columns -------------------------------------------------------------------

qreal ScreenLines::caretX(qsizetype position) const
{
    const qsizetype line = m_store->lineAt(position);
    const qsizetype column = position - m_store->lineStart(line);
    const qsizetype piece = m_layouts->pieceAt(line, column);
    const int inPiece = int(column - m_layouts->pieceRange(line, piece).first);
    const QTextLine screenLine = m_layouts->geometry(line, piece)->lineForTextPosition(inPiece);
    return screenLine.isValid() ? screenLine.cursorToX(inPiece) : 0;
}

qsizetype ScreenLines::positionIn(ScreenLine screenLine, qreal x) const
{
    const QTextLayout *layout = layoutOf(screenLine);
    const QTextLine text = textLine(screenLine);
    qsizetype column = text.xToCursor(x);
    const auto [from, end] = m_layouts->pieceRange(screenLine.line, screenLine.piece());
    const qsizetype start = m_store->lineStart(screenLine.line) + from;
    const qsizetype textEnd = text.textStart() + text.textLength();
    // A wrapped screen line ends before the character that begins the next
    // one.
    if (!isLastOfLine(screenLine) && column >= textEnd) {
        if (screenLine.inPiece() < layout->lineCount() - 1)
            column = textEnd - 1;
        else
            return previousCharacter(*m_store, start + (end - from));
    }
    return characterStartAt(*m_store, start + qBound<qsizetype>(0, column, end - from));
}

qsizetype ScreenLines::startOfScreenLine(qsizetype position) const
{
    const qsizetype line = m_store->lineAt(position);
    const qsizetype column = position - m_store->lineStart(line);
    const qsizetype piece = m_layouts->pieceAt(line, column);
    const qsizetype start = pieceStartPosition(line, piece);
    const QTextLine screenLine = m_layouts->geometry(line, piece)->lineForTextPosition(int(position - start));
    if (!screenLine.isValid())
        return position;
    return start + screenLine.textStart();
}

qsizetype ScreenLines::endOfScreenLine(qsizetype position) const
{
    const qsizetype line = m_store->lineAt(position);
    const qsizetype column = position - m_store->lineStart(line);
    const qsizetype piece = m_layouts->pieceAt(line, column);
    const auto [from, pieceEnd] = m_layouts->pieceRange(line, piece);
    const qsizetype start = m_store->lineStart(line) + from;
    const QTextLayout *layout = m_layouts->geometry(line, piece);
    const QTextLine screenLine = layout->lineForTextPosition(int(position - start));
    if (!screenLine.isValid())
        return position;
    qsizetype end = screenLine.textStart() + screenLine.textLength();
    const bool lastInPiece = screenLine.lineNumber() >= layout->lineCount() - 1;
    if (!lastInPiece) {
        // A screen line that wraps ends before the character it wrapped
        // after (the offset after it shows at the next one's start), which
        // may be more than one UTF-16 unit.
        if (end > screenLine.textStart())
            return qMax(start + screenLine.textStart(),
                        previousCharacter(*m_store, start + qMin(end, pieceEnd - from)));
    } else if (piece + 1 < m_layouts->pieceCount(line)) {
        // The piece's end shows at the start of the next one.
        return qMax(start + screenLine.textStart(), previousCharacter(*m_store, start + (pieceEnd - from)));
    }
    return start + qMin(end, pieceEnd - from);
}

// --- Rows ----------------------------------------------------------------------

qsizetype ScreenLines::rowOf(ScreenLine top) const
{
    const qsizetype before = m_layouts->rowsBefore(top.line);
    const qsizetype rows = m_layouts->rowsOf(top.line);
    if (rows <= 1)
        return before;
    const qsizetype column = m_layouts->pieceRange(top.line, top.piece()).first + textLine(top).textStart();
    return before + qMin(rows - 1, column / m_layouts->rowLength());
}

ScreenLine ScreenLines::atRow(qsizetype row) const
{
    const auto [line, inLine] = m_layouts->lineOfRow(row);
    if (inLine == 0)
        return ScreenLine::of(line, 0, 0);
    const qsizetype column = qMin(inLine * m_layouts->rowLength(), m_store->lineLength(line));
    const qsizetype piece = m_layouts->pieceAt(line, column);
    const QTextLayout *layout = m_layouts->geometry(line, piece);
    const QTextLine screenLine = layout->lineForTextPosition(int(column - m_layouts->pieceRange(line, piece).first));
    return ScreenLine::of(line, piece, screenLine.isValid() ? screenLine.lineNumber() : layout->lineCount() - 1);
}

} // namespace velorin::code
