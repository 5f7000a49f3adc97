#pragma once

#include <QtGlobal>

class QColor;

class QPainter;
class QRectF;

// The painting of the value editors' small controls. Sizes are logical
// pixels.
namespace velorin::pickers::pickerLook {

// A rounded rectangle filled with fill and bordered inside its edge by a
// line of borderWidth in border, the look of the editors' small controls.
void paintField(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill, const QColor &border,
                qreal borderWidth);

} // namespace velorin::pickers::pickerLook
