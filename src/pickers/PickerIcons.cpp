/*
 * Paints the pickers' icons as vector shapes in one colour, at any size. paintIcon() fits a
 * centred square into the box and maps unit coordinates into it through Frame, so each shape is
 * written once for every size. iconPixmap() runs it on a transparent pixmap, and makeIcon()
 * collects two such pixmaps in a QIcon. The colour is fixed in those pixmaps, so an icon has to be
 * made again when its colour changes.
 */
#include "PickerIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velorin::pickers {

namespace {

// Points in the unit square, mapped into the icon's square.
struct Frame
{
    QPointF origin;
    qreal side;

    QPointF at(qreal x, qreal y) const { return origin + QPointF(x * side, y * side); }
    QRectF rect(qreal x, qreal y, qreal width, qreal height) const
    {
        return {at(x, y), QSizeF(width * side, height * side)};
    }
};

// Adds an open head of two strokes meeting at tip. Points and length are in painter coordinates,
// not unit ones. With tip (10, 5), from (0, 5) and length 3, the strokes end at (7, 7.4) and (7,
// 2.6).
void arrowHead(QPainterPath &path, QPointF tip, QPointF from, qreal length)
{
    const QPointF direction = tip - from;
    const qreal norm = std::hypot(direction.x(), direction.y());
    // Equal points give no direction, and dividing by zero would put invalid coordinates in the
    // path, so no head is added.
    if (norm <= 0)
        return;
    const QPointF unit = direction / norm;
    const QPointF normal(-unit.y(), unit.x());
    path.moveTo(tip - unit * length + normal * length * 0.8);
    path.lineTo(tip);
    path.lineTo(tip - unit * length - normal * length * 0.8);
}

// Takes its end points in the unit square and maps them before calling arrowHead(), which works in
// painter coordinates.
void paintArrow(QPainter &painter, const Frame &frame, QPointF from, QPointF to)
{
    QPainterPath path;
    path.moveTo(frame.at(from.x(), from.y()));
    path.lineTo(frame.at(to.x(), to.y()));
    arrowHead(path, frame.at(to.x(), to.y()), frame.at(from.x(), from.y()), frame.side * 0.28);
    painter.drawPath(path);
}

} // namespace

void paintIcon(QPainter &painter, PickerIcon icon, const QRectF &box, const QColor &color)
{
    const qreal side = std::min(box.width(), box.height());
    // The shorter side decides, and the spare room is split evenly: a box of 20 by 12 gives a
    // 12-unit square starting 4 units from the left.
    const Frame frame{box.center() - QPointF(side / 2, side / 2), side};
    // The cases below change pen and brush freely; the restore() at the end gives the caller its
    // painter back, so no case may return early.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The line grows with the icon but never gets thinner than 1: a side of 24 gives 2, while 8
    // gives 1 instead of 0.67.
    QPen pen(color, std::max<qreal>(1.0, side / 12));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    switch (icon) {
    case PickerIcon::Plus:
        painter.drawLine(frame.at(0.5, 0.18), frame.at(0.5, 0.82));
        painter.drawLine(frame.at(0.18, 0.5), frame.at(0.82, 0.5));
        break;
    case PickerIcon::Trash: {
        painter.drawLine(frame.at(0.16, 0.26), frame.at(0.84, 0.26));
        QPainterPath handle;
        handle.moveTo(frame.at(0.38, 0.26));
        handle.lineTo(frame.at(0.38, 0.14));
        handle.lineTo(frame.at(0.62, 0.14));
        handle.lineTo(frame.at(0.62, 0.26));
        painter.drawPath(handle);
        QPainterPath body;
        body.moveTo(frame.at(0.25, 0.32));
        body.lineTo(frame.at(0.3, 0.88));
        body.lineTo(frame.at(0.7, 0.88));
        body.lineTo(frame.at(0.75, 0.32));
        painter.drawPath(body);
        painter.drawLine(frame.at(0.43, 0.44), frame.at(0.44, 0.76));
        painter.drawLine(frame.at(0.57, 0.44), frame.at(0.56, 0.76));
        break;
    }
    case PickerIcon::Blur: {
        QPainterPath drop;
        drop.moveTo(frame.at(0.5, 0.1));
        drop.cubicTo(frame.at(0.62, 0.3), frame.at(0.8, 0.45), frame.at(0.8, 0.62));
        // The arc's square is centred on (0.5, 0.62), so angle 0 is exactly where the first curve
        // ended. A negative sweep runs clockwise in Qt, along the bottom to (0.2, 0.62), where the
        // last curve starts.
        drop.arcTo(frame.rect(0.2, 0.32, 0.6, 0.6), 0, -180);
        drop.cubicTo(frame.at(0.2, 0.45), frame.at(0.38, 0.3), frame.at(0.5, 0.1));
        painter.setBrush(color);
        painter.drawPath(drop);
        break;
    }
    case PickerIcon::Spread: {
        QPainterPath path;
        path.moveTo(frame.at(0.2, 0.2));
        path.lineTo(frame.at(0.8, 0.8));
        // Each head takes the opposite end as its origin, so the two point away from each other.
        arrowHead(path, frame.at(0.2, 0.2), frame.at(0.8, 0.8), side * 0.25);
        arrowHead(path, frame.at(0.8, 0.8), frame.at(0.2, 0.2), side * 0.25);
        painter.drawPath(path);
        break;
    }
    case PickerIcon::ShadowEditor: {
        QPen dashed = pen;
        // Dash lengths count in pen widths. Round caps would lengthen each dash by half a width at
        // both ends and shrink the gap of 1.5 to 0.5, hence the flat ones.
        dashed.setDashPattern({1.5, 1.5});
        dashed.setCapStyle(Qt::FlatCap);
        painter.setPen(dashed);
        painter.drawRoundedRect(frame.rect(0.1, 0.1, 0.52, 0.52), side * 0.08, side * 0.08);
        // The solid pen has to come back before the front square, which is drawn last to lie over
        // the dashed one's corner.
        painter.setPen(pen);
        painter.setBrush(color);
        painter.drawRoundedRect(frame.rect(0.38, 0.38, 0.52, 0.52), side * 0.08, side * 0.08);
        break;
    }
    case PickerIcon::FlexEditor:
        // Squares of 0.32 at 0.12 and 0.56 leave 0.12 both between them and at the edges, which
        // centres the grid.
        for (const qreal x : {0.12, 0.56}) {
            for (const qreal y : {0.12, 0.56})
                painter.drawRoundedRect(frame.rect(x, y, 0.32, 0.32), side * 0.06, side * 0.06);
        }
        break;
    case PickerIcon::ArrowRight:
        paintArrow(painter, frame, {0.15, 0.5}, {0.85, 0.5});
        break;
    case PickerIcon::ArrowLeft:
        paintArrow(painter, frame, {0.85, 0.5}, {0.15, 0.5});
        break;
    case PickerIcon::ArrowDown:
        paintArrow(painter, frame, {0.5, 0.15}, {0.5, 0.85});
        break;
    case PickerIcon::ArrowUp:
        paintArrow(painter, frame, {0.5, 0.85}, {0.5, 0.15});
        break;
    case PickerIcon::ChevronLeft:
        painter.drawPolyline(QPolygonF{frame.at(0.65, 0.15), frame.at(0.3, 0.5), frame.at(0.65, 0.85)});
        break;
    case PickerIcon::ChevronRight:
        painter.drawPolyline(QPolygonF{frame.at(0.35, 0.15), frame.at(0.7, 0.5), frame.at(0.35, 0.85)});
        break;
    case PickerIcon::Palette: {
        // A rounded palette with a thumb notch at the lower right and three
        // paint dots.
        QPainterPath outline;
        outline.moveTo(frame.at(0.5, 0.1));
        outline.cubicTo(frame.at(0.8, 0.1), frame.at(0.92, 0.32), frame.at(0.9, 0.48));
        outline.cubicTo(frame.at(0.88, 0.62), frame.at(0.66, 0.56), frame.at(0.62, 0.66));
        outline.cubicTo(frame.at(0.58, 0.78), frame.at(0.7, 0.86), frame.at(0.55, 0.9));
        outline.cubicTo(frame.at(0.25, 0.95), frame.at(0.08, 0.72), frame.at(0.1, 0.48));
        outline.cubicTo(frame.at(0.12, 0.25), frame.at(0.3, 0.1), frame.at(0.5, 0.1));
        painter.drawPath(outline);
        painter.setBrush(color);
        // Without a pen the dots keep their exact diameter; an outline would widen them.
        // drawEllipse() takes radii, hence the halved size.
        painter.setPen(Qt::NoPen);
        const qreal dot = side * 0.13;
        for (const QPointF centre : {frame.at(0.3, 0.42), frame.at(0.45, 0.26), frame.at(0.66, 0.3)})
            painter.drawEllipse(centre, dot / 2, dot / 2);
        painter.drawEllipse(frame.at(0.32, 0.66), dot / 2, dot / 2);
        break;
    }
    }
    painter.restore();
}

QPixmap iconPixmap(PickerIcon icon, const QColor &color, int logicalSize, qreal devicePixelRatio)
{
    // The pixmap is sized in device pixels and the drawing in logical ones: size 12 at ratio 2
    // gives 24 pixels.
    const int side = qRound(logicalSize * devicePixelRatio);
    QPixmap pixmap(side, side);
    // A new pixmap's contents are undefined, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    // Set before the painter is created, so that it scales logical coordinates up to the whole
    // pixmap.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&pixmap);
    paintIcon(painter, icon, QRectF(0, 0, logicalSize, logicalSize), color);
    return pixmap;
}

QIcon makeIcon(PickerIcon icon, const QColor &color, int logicalSize)
{
    QIcon result;
    // Two renderings let QIcon choose a sharp one for ordinary and for double-density screens.
    result.addPixmap(iconPixmap(icon, color, logicalSize, 1.0));
    result.addPixmap(iconPixmap(icon, color, logicalSize, 2.0));
    return result;
}

} // namespace velorin::pickers
