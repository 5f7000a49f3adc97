/*
 * Sizes, places and paints the line number strip of CodeTextView. The width depends on the digits
 * of the line count, either the one in m_store or a larger one reserved by prepareForLines()
 * before the text arrives. Painting starts at the view's top segment and walks down segment by
 * segment, using the view's own line height and screen line counts so that numbers stay level with
 * the text.
 */
#include "CodeTextGutter.h"

#include "look/Fonts.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace velorin::code {

namespace {

constexpr int MinimumGutterWidth = 40;
constexpr int NumberPadding = 8;

// Gives 1 for anything below 10, 2 from 10, 3 from 100.
int digitCount(qsizetype number)
{
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

int CodeTextView::gutterWidthFor(qsizetype lineCount, const QFontMetrics &numberMetrics)
{
    const int digits = digitCount(qMax<qsizetype>(1, lineCount));
    const int numbers = numberMetrics.horizontalAdvance(QString(digits, u'9'));
    return qMax(MinimumGutterWidth, numbers + 2 * NumberPadding);
}

QFont CodeTextView::numberFont() const
{
    return velorin::look::monospaceFont(11);
}

CodeAppearance CodeTextView::appearanceOf(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? CodeAppearance::Dark : CodeAppearance::Light;
}

void CodeTextView::prepareForLines(qsizetype lineCount)
{
    m_reservedLines = lineCount;
    setGutterFor(qMax(lineCount, m_store.lineCount()));
    // Needed even when setGutterFor() returned early because the digits stayed the same.
    updateScrollRange();
}

void CodeTextView::updateGutterWidth()
{
    const qsizetype lineCount = m_store.lineCount();
    // Until the store holds the reserved lines, the larger count keeps the gutter from narrowing;
    // afterwards the real count alone decides.
    if (lineCount >= m_reservedLines)
        m_reservedLines = 0;
    setGutterFor(qMax(lineCount, m_reservedLines));
}

void CodeTextView::setGutterFor(qsizetype lineCount)
{
    // Only a change in the number of digits moves the text.
    const int digits = digitCount(qMax<qsizetype>(1, lineCount));
    if (digits == m_gutterDigits)
        return;
    m_gutterDigits = digits;
    // Has to be stored before the margin and the geometry are set, as both use it.
    m_gutterWidth = gutterWidthFor(lineCount, QFontMetrics(numberFont()));
    setViewportMargins(m_gutterWidth, 0, 0, 0);
    placeGutter();
}

void CodeTextView::placeGutter()
{
    const QRect area = contentsRect();
    m_gutter->setGeometry(QRect(area.left(), area.top(), m_gutterWidth, area.height()));
}

void CodeTextView::paintGutter(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    const QRect region = event->rect();
    painter.fillRect(region, palette().color(QPalette::Base));
    const bool dark = appearance() == CodeAppearance::Dark;
    painter.fillRect(QRectF(m_gutterWidth - 0.5, region.top(), 0.5, region.height()),
                     dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 20));

    const QFont font = numberFont();
    painter.setFont(font);
    QColor numberColor = palette().color(QPalette::Text);
    numberColor.setAlphaF(0.5f);
    painter.setPen(numberColor);
    const QFontMetrics metrics(font);
    const int right = m_gutterWidth - NumberPadding;
    // The viewport's top in the gutter's coordinates.
    const int offset = viewport()->geometry().top() - m_gutter->geometry().top();
    const qsizetype lastLine = m_store.lineCount() - 1;
    const int lineHeight = m_layouts.lineHeight();
    // The walk begins at the start of the top segment, which may lie above the view: 3 screen
    // lines into it at a height of 16, y starts 48 pixels higher.
    qreal y = offset + TextMargin - top().inSegment() * lineHeight;
    qsizetype line = m_topLine;
    qsizetype segment = top().segment();
    while (y <= region.bottom()) {
        // A number beside the first screen line of its line; a text that
        // ends with a line break has an empty last line with no number.
        const bool emptyLast = line == lastLine && line > 0 && m_store.lineLength(line) == 0;
        // Only a line's first segment bears its number, so a long line scrolled to a later segment
        // shows none.
        if (segment == 0 && y + lineHeight >= region.top() && !emptyLast) {
            const QString number = QString::number(line + 1);
            const qreal baseline = y + (lineHeight - metrics.height()) / 2.0 + metrics.ascent();
            painter.drawText(QPointF(right - metrics.horizontalAdvance(number), baseline), number);
        }
        // Adds the height of the current segment before nextSegment() moves line and segment on to
        // the following one.
        y += m_screen.screenLineCount(line, segment) * lineHeight;
        if (!m_screen.nextSegment(line, segment))
            break;
    }
}

} // namespace velorin::code
