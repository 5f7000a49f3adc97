/*
 * Paints a colour sample over a checkerboard, clipped to a rounded square. The widget's paintEvent
 * uses the same static paint() that can draw a swatch through another painter, with radius 3 and
 * an edge of 0.2 black.
 */
#include "ColorSwatchView.h"

#include "CheckerboardView.h"

#include <QPainter>
#include <QPainterPath>

namespace velorin::pickers {

ColorSwatchView::ColorSwatchView(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(20, 20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorSwatchView::setColor(const std::optional<QColor> &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void ColorSwatchView::paint(QPainter &painter, const QRectF &rect, const std::optional<QColor> &color, qreal radius,
                            qreal borderAlpha)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.setClipPath(shape);
    CheckerboardView::paint(painter, rect);
    if (color)
        painter.fillRect(rect, *color);
    painter.setClipping(false);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, borderAlpha), 0.5));
    painter.setBrush(Qt::NoBrush);
    // The outline moves in by half the 0.5 pen, so its outer side runs along rect; the radius
    // shrinks by the same 0.25 to keep the corners concentric.
    painter.drawRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    painter.restore();
}

void ColorSwatchView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_color, 3, 0.2);
}

} // namespace velorin::pickers
