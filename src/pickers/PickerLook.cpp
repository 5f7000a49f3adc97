#include "PickerLook.h"

#include <QPainter>
#include <QPainterPath>

namespace velorin::pickers::pickerLook {

void paintField(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill, const QColor &border,
                qreal borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    // Inside the edge: the stroke is centred on a rectangle inset by half its width.
    const qreal half = borderWidth / 2;
    const QRectF line = rect.adjusted(half, half, -half, -half);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, radius - half, radius - half);
    painter.restore();
}

} // namespace velorin::pickers::pickerLook
