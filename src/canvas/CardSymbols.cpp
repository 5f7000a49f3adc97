/*
 * Strokes small line pictures with a QPainter. paintSymbol() fits a square into the given box,
 * shrinks it by half the line width and places the shapes by fractions of what remains, so one set
 * of numbers serves any size. The painter's state is saved first and restored at the end, so a new
 * case must leave the switch with break, not return.
 */
#include "CardSymbols.h"

#include <QPainter>
#include <QPainterPath>

namespace velorin::canvas {

void paintSymbol(QPainter &painter, CardSymbol symbol, const QRectF &box, const QColor &color, qreal lineWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal side = std::min(box.width(), box.height());
    // A 20 by 10 box at the origin gives a square of side 10 starting at x = 5.
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // A stroke reaches half its width to either side of its path. With side 16 and width 2 the
    // paths stay between 1 and 15, and the ink within 0 to 16.
    const qreal inset = lineWidth / 2;
    const QRectF inner = square.adjusted(inset, inset, -inset, -inset);
    // Maps fractions of inner to painter coordinates, with (0, 0) at the top left and y growing
    // downwards.
    const auto at = [&inner](qreal x, qreal y) {
        return QPointF(inner.left() + inner.width() * x, inner.top() + inner.height() * y);
    };

    switch (symbol) {
    case CardSymbol::Character: {
        QPainterPath path;
        path.moveTo(at(0.12, 0.92));
        path.lineTo(at(0.5, 0.08));
        path.lineTo(at(0.88, 0.92));
        // Starts a separate stroke for the crossbar, whose ends lie close to the legs: at height
        // 0.6 these are at about 0.27 and 0.73.
        path.moveTo(at(0.28, 0.6));
        path.lineTo(at(0.72, 0.6));
        painter.drawPath(path);
        break;
    }
    case CardSymbol::App:
        painter.drawRoundedRect(inner.adjusted(side * 0.06, side * 0.06, -side * 0.06, -side * 0.06), side * 0.24,
                                side * 0.24);
        break;
    case CardSymbol::SplitRectangle: {
        const QRectF frame(at(0.02, 0.16), at(0.98, 0.84));
        painter.drawRoundedRect(frame, side * 0.12, side * 0.12);
        painter.drawLine(QPointF(frame.center().x(), frame.top()), QPointF(frame.center().x(), frame.bottom()));
        break;
    }
    case CardSymbol::Plus:
        painter.drawLine(at(0.5, 0.1), at(0.5, 0.9));
        painter.drawLine(at(0.1, 0.5), at(0.9, 0.5));
        break;
    case CardSymbol::Photo: {
        const QRectF frame(at(0.02, 0.14), at(0.98, 0.86));
        painter.drawRoundedRect(frame, side * 0.1, side * 0.1);
        QPainterPath hills;
        // The line of hills stays open, with peaks at 0.46 and 0.54; the circle sits above the
        // right one.
        hills.moveTo(at(0.1, 0.76));
        hills.lineTo(at(0.38, 0.46));
        hills.lineTo(at(0.58, 0.64));
        hills.lineTo(at(0.7, 0.54));
        hills.lineTo(at(0.9, 0.76));
        painter.drawPath(hills);
        painter.drawEllipse(QRectF(at(0.66, 0.26), at(0.8, 0.4)));
        break;
    }
    case CardSymbol::MagnifyingGlass:
        painter.drawEllipse(QRectF(at(0.04, 0.04), at(0.7, 0.7)));
        // The circle has its centre at 0.37 and radius 0.33, so its rim crosses the diagonal near
        // 0.6, where the handle starts.
        painter.drawLine(at(0.6, 0.6), at(0.94, 0.94));
        break;
    case CardSymbol::CurlyBraces: {
        // Draws one brace between left and right; opening decides which side the tip points to.
        // For 0.1 to 0.36 the arms end at 0.36, the stem runs at 0.23 and the tip touches 0.1.
        const auto brace = [&](qreal left, qreal right, bool opening) {
            const qreal outer = opening ? right : left;
            const qreal innerX = opening ? left : right;
            const qreal middle = (left + right) / 2;
            QPainterPath path;
            path.moveTo(at(outer, 0.06));
            path.quadTo(at(middle, 0.06), at(middle, 0.2));
            path.lineTo(at(middle, 0.38));
            path.quadTo(at(middle, 0.5), at(innerX, 0.5));
            path.quadTo(at(middle, 0.5), at(middle, 0.62));
            path.lineTo(at(middle, 0.8));
            path.quadTo(at(middle, 0.94), at(outer, 0.94));
            painter.drawPath(path);
        };
        brace(0.1, 0.36, true);
        brace(0.64, 0.9, false);
        break;
    }
    case CardSymbol::Dial: {
        painter.drawEllipse(QRectF(at(0.14, 0.14), at(0.86, 0.86)));
        painter.drawLine(at(0.5, 0.5), at(0.3, 0.66));
        // The round cap turns a point into a dot as wide as the line. These lie outside the
        // circle, which spans 0.14 to 0.86.
        for (const qreal x : {0.02, 0.98})
            painter.drawPoint(at(x, 0.5));
        painter.drawPoint(at(0.5, 0.02));
        break;
    }
    }
    painter.restore();
}

} // namespace velorin::canvas
