/*
 * Draws the panel's small glyphs as vector shapes, wraps them as icons, and picks a green to suit
 * the palette. paintGlyph does all the drawing, on whatever painter it is given; glyphIcon calls
 * it once per pixmap scale and gathers the results in one QIcon. Nothing is kept between calls, so
 * an icon holds the colour it was made with and has to be made again when the palette changes.
 */
#include "PanelLook.h"
#include "look/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velorin::properties::PanelLook {

QColor confirmColor(const QPalette &palette)
{
    // A dark palette gets the brighter of the two greens.
    return velorin::look::isDark(palette) ? QColor(48, 209, 88) : QColor(40, 167, 69);
}

void paintGlyph(QPainter &painter, Glyph glyph, const QRectF &box, const QColor &color, qreal weight)
{
    // The transform, pen, brush and hint set below belong to the caller's painter, so every way
    // out must reach the restore() at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The glyph keeps its proportions in the largest centred square: a 30 x 20 box at the origin
    // gives side 20 and r starting at (5, 0).
    const qreal side = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Coordinates below are in a 16 x 16 grid scaled to r.
    painter.translate(r.topLeft());
    painter.scale(side / 16.0, side / 16.0);
    // The width is in grid units and grows with the scale: at side 32 and weight 1 the stroke is 3
    // wide.
    QPen pen(color, 1.5 * weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Plus:
        painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
        break;
    case Glyph::SortArrows:
        painter.drawLine(QPointF(5, 2.5), QPointF(5, 13));
        painter.drawPolyline(QPolygonF{QPointF(2, 5.5), QPointF(5, 2.5), QPointF(8, 5.5)});
        painter.drawLine(QPointF(11, 3), QPointF(11, 13.5));
        painter.drawPolyline(QPolygonF{QPointF(8, 10.5), QPointF(11, 13.5), QPointF(14, 10.5)});
        break;
    case Glyph::Cross:
        painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case Glyph::Check:
        painter.drawPolyline(QPolygonF{QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)});
        break;
    case Glyph::CurlyBraces: {
        // Each brace: straight arms, rounded ends, a point in the middle.
        QPainterPath left;
        left.moveTo(6.5, 1.5);
        left.quadTo(4.5, 1.5, 4.5, 3.5);
        left.lineTo(4.5, 6.5);
        left.quadTo(4.5, 8, 2.5, 8);
        // Both curves share the control point (4.5, 8), so they meet in a sharp tip at (2.5, 8).
        // The right brace mirrors this one, each x becoming 16 - x.
        left.quadTo(4.5, 8, 4.5, 9.5);
        left.lineTo(4.5, 12.5);
        left.quadTo(4.5, 14.5, 6.5, 14.5);
        QPainterPath right;
        right.moveTo(9.5, 1.5);
        right.quadTo(11.5, 1.5, 11.5, 3.5);
        right.lineTo(11.5, 6.5);
        right.quadTo(11.5, 8, 13.5, 8);
        right.quadTo(11.5, 8, 11.5, 9.5);
        right.lineTo(11.5, 12.5);
        right.quadTo(11.5, 14.5, 9.5, 14.5);
        painter.drawPath(left);
        painter.drawPath(right);
        break;
    }
    case Glyph::TextCursor:
        painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        painter.drawLine(QPointF(5, 2.5), QPointF(11, 2.5));
        painter.drawLine(QPointF(5, 13.5), QPointF(11, 13.5));
        break;
    case Glyph::MagnifyingGlass:
        painter.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        painter.drawLine(QPointF(10, 10), QPointF(14, 14));
        break;
    case Glyph::CircledCross:
        painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    case Glyph::FilledCircledCross: {
        // The cross is cut out of the disc, so the background shows through.
        QPainterPath disc;
        disc.addEllipse(QPointF(8, 8), 7, 7);
        QPainterPath cross;
        cross.moveTo(5.5, 5.5);
        cross.lineTo(10.5, 10.5);
        cross.moveTo(10.5, 5.5);
        cross.lineTo(5.5, 10.5);
        // Bare lines enclose no area to subtract, so the cross is first turned into an outline 1.6
        // units wide.
        QPainterPathStroker stroker;
        stroker.setWidth(1.6);
        stroker.setCapStyle(Qt::RoundCap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(disc.subtracted(stroker.createStroke(cross)));
        break;
    }
    case Glyph::SplitRectangle:
        painter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
        painter.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
        break;
    }
    painter.restore();
}

QIcon glyphIcon(Glyph glyph, const QColor &color, int logicalSize, qreal weight)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        const int side = qRound(logicalSize * ratio);
        QPixmap pixmap(side, side);
        // A new pixmap's pixels are undefined until filled.
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed and handed to the
            // icon.
            QPainter painter(&pixmap);
            paintGlyph(painter, glyph, QRectF(0, 0, side, side), color, weight);
        }
        // Set only after painting, which works in device pixels: a logicalSize of 16 gives sides
        // of 16 and 32, both shown at 16.
        pixmap.setDevicePixelRatio(ratio);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace velorin::properties::PanelLook
