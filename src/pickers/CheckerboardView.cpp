/*
 * Builds the checkerboard as a list of squares and paints it in two steps: white over the whole
 * area, then only the grey squares, shifted to the area's top-left corner.
 */
#include "CheckerboardView.h"

#include <QPainter>

namespace velorin::pickers {

namespace {

constexpr qreal side = 4;

} // namespace

QList<CheckerboardView::Square> CheckerboardView::squares(QSizeF size)
{
    QList<Square> result;
    int row = 0;
    // A width of 10 gives columns at 0, 4 and 8, the last reaching 12; an empty size gives none.
    for (qreal y = 0; y < size.height(); y += side, ++row) {
        int column = 0;
        for (qreal x = 0; x < size.width(); x += side, ++column)
            result.append({QRectF(x, y, side, side), (row + column) % 2 == 0});
    }
    return result;
}

void CheckerboardView::paint(QPainter &painter, const QRectF &area)
{
    const QColor grey = QColor::fromRgbF(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0);
    painter.fillRect(area, Qt::white);
    for (const Square &square : squares(area.size())) {
        if (square.grey)
            painter.fillRect(square.rect.translated(area.topLeft()), grey);
    }
}

void CheckerboardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

} // namespace velorin::pickers
