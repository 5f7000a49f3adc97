/*
 * Shows a text wrapped over a limited number of lines, with an ellipsis when it does not fit, and
 * acts as a button by mouse or keyboard. setText() keeps the full text and a shortened form for
 * showing. lineCount(), isCut() and paintEvent() each break that shortened form with the same font
 * and wrapping; keep the three loops in step, or the height, the tooltip and the drawing will
 * disagree.
 */
#include "WrappedTitle.h"

#include "PanelAccessibility.h"

#include "look/ShownText.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextLayout>
#include <QToolTip>

namespace velorin::properties {

namespace {

// Breaks between words where possible and inside a word otherwise, so a long selector without
// spaces still stays within the width.
QTextOption wrapping()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

WrappedTitle::WrappedTitle(int maximumLines, QWidget *parent)
    : QWidget(parent)
    , m_maximumLines(maximumLines)
{
    accessibility::install();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth(), and the title would not get room
    // for its further lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappedTitle::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // Laying out a whole selector list of thousands of characters would
    // cost every resize and paint; only what a few lines can show is.
    m_shown = velorin::look::shownLine(text);
    setAccessibleName(m_shown);
    // The number of lines may have changed, so the layout has to ask for the height again.
    updateGeometry();
    update();
}

void WrappedTitle::setRenamable(bool renamable)
{
    if (m_renamable == renamable)
        return;
    m_renamable = renamable;
    update();
}

// Never less than 1, so an empty title keeps the height of one line. Counting stops at the
// maximum: a text that needs 5 lines with a maximum of 3 gives 3, and with a line spacing of 16 a
// height of 48.
int WrappedTitle::lineCount(int width) const
{
    if (m_shown.isEmpty() || width <= 0)
        return 1;
    QTextLayout layout(m_shown, font());
    layout.setTextOption(wrapping());
    layout.beginLayout();
    int lines = 0;
    while (lines < m_maximumLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::max(lines, 1);
}

bool WrappedTitle::isCut() const
{
    if (m_shown.isEmpty() || width() <= 0)
        return false;
    QTextLayout layout(m_shown, font());
    layout.setTextOption(wrapping());
    layout.beginLayout();
    int end = 0;
    for (int lines = 0; lines < m_maximumLines; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width());
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // Cut in either of two ways: the lines end before the shown text does, such as at 60 of 80
    // characters, or the shown text was itself shortened from the full one.
    return end < m_shown.size() || velorin::look::isCutForShowing(m_text);
}

int WrappedTitle::heightForWidth(int width) const
{
    return lineCount(width) * fontMetrics().lineSpacing();
}

QSize WrappedTitle::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_shown), fontMetrics().lineSpacing()};
}

// A width of 0 lets a layout squeeze the title below its one-line width, which is what makes it
// wrap.
QSize WrappedTitle::minimumSizeHint() const
{
    return {0, fontMetrics().lineSpacing()};
}

bool WrappedTitle::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        if (isCut())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), m_shown, this, rect());
        else
            QToolTip::hideText();
        // Handled even when nothing is cut, so that the request does not go on to the parent
        // widget.
        return true;
    }
    return QWidget::event(event);
}

void WrappedTitle::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the title does not count, so a press can be called off by dragging away.
    // Unlike the keys, the mouse does not depend on m_renamable.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void WrappedTitle::keyPressEvent(QKeyEvent *event)
{
    // The Enter key of the keypad carries KeypadModifier, which must not count as a modifier here.
    // Other combinations go on to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_F2:
        if (m_renamable && plain) {
            Q_EMIT clicked();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void WrappedTitle::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // paintEvent() draws the focus frame, so gaining or losing the focus needs a repaint.
    update();
}

void WrappedTitle::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void WrappedTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (hasFocus()) {
        // The title takes the keyboard only from the keyboard (after a
        // rename), so its frame shows whatever moved the focus last.
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.state |= QStyle::State_KeyboardFocusChange;
        frame.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    QTextLayout layout(m_shown, font());
    layout.setTextOption(wrapping());
    layout.beginLayout();
    qreal y = 0;
    QList<QTextLine> lines;
    for (int count = 0; count < m_maximumLines; ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        // The same step as in heightForWidth(), so the lines fill exactly the height asked for.
        y += fontMetrics().lineSpacing();
        lines.append(line);
    }
    layout.endLayout();
    // A maximum of 0 lines leaves the list empty, and last() needs an entry.
    if (lines.isEmpty())
        return;
    const QTextLine last = lines.last();
    // When cut, the loop leaves out the last line, which is drawn separately below. If it starts
    // at character 40 of 100, the remaining 60 are elided to the width; drawing the wrapped line
    // as well would overprint it.
    const bool cut = last.textStart() + last.textLength() < m_shown.size();
    for (qsizetype i = 0; i < lines.size() - (cut ? 1 : 0); ++i)
        lines[i].draw(&painter, QPointF(0, 0));
    if (cut) {
        // The last line shows the rest of the text, ended with an ellipsis.
        const QString rest = m_shown.mid(last.textStart());
        painter.setFont(font());
        painter.drawText(QRectF(0, last.y(), width(), fontMetrics().lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(rest, Qt::ElideRight, width()));
    }
}

} // namespace velorin::properties
