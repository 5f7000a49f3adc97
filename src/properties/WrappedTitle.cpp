#include "WrappedTitle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace velorin::properties {

namespace {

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
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappedTitle::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

int WrappedTitle::lineCount(int width) const
{
    if (m_text.isEmpty() || width <= 0)
        return 1;
    QTextLayout layout(m_text, font());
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

int WrappedTitle::heightForWidth(int width) const
{
    return lineCount(width) * fontMetrics().lineSpacing();
}

QSize WrappedTitle::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().lineSpacing()};
}

QSize WrappedTitle::minimumSizeHint() const
{
    return {0, fontMetrics().lineSpacing()};
}

void WrappedTitle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void WrappedTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QTextLayout layout(m_text, font());
    layout.setTextOption(wrapping());
    layout.beginLayout();
    qreal y = 0;
    for (int lines = 0; lines < m_maximumLines; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        y += fontMetrics().lineSpacing();
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
}

} // namespace velorin::properties
