/*
 * Draws a document, a folder and a plus sign from lines and curves, and builds icons from them.
 * The two glyph painters fit a centred square into the box they are given and place their points
 * mostly as fractions of it, so the shape scales with the box. The icon functions hand a drawing
 * function to drawnIcon, which runs it once for each pixel ratio on a canvas of 16 by 16 units.
 * The glyph painters and paintPlus restore the painter before returning, so a caller has to set
 * its own pen, brush and hints again.
 */
#include "SidebarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velorin::sidebar::SidebarIcons {

void paintDocument(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(box.width(), box.height());
    const qreal width = side * 0.78;
    // The half unit at top and bottom leaves room for a pen one unit wide, which spreads half a
    // unit to each side of the path. In a box of 12 the sheet is 9.36 wide and 11 high.
    const QRectF sheet(box.center().x() - width / 2, box.center().y() - side / 2 + 0.5, width, side - 1);
    const qreal fold = width * 0.32;
    QPainterPath outline;
    outline.moveTo(sheet.topLeft());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.bottomRight());
    outline.lineTo(sheet.bottomLeft());
    outline.closeSubpath();
    // One unit is the least width, so small glyphs stay visible: a side of 12 gives exactly 1, a
    // side of 24 gives 2.
    QPen pen(color, qMax<qreal>(1.0, side / 12));
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    painter.drawPath(corner);
    const qreal inset = width * 0.22;
    // The lines lie at 0.48, 0.65 and 0.82 of the sheet's height, below the fold. The last one
    // stops just past the middle, like the end of a paragraph: it is 0.33 of the sheet's width
    // against 0.56 for the others.
    for (int line = 0; line < 3; ++line) {
        const qreal y = sheet.top() + sheet.height() * (0.48 + 0.17 * line);
        const qreal right = line == 2 ? sheet.center().x() + width * 0.05 : sheet.right() - inset;
        painter.drawLine(QPointF(sheet.left() + inset, y), QPointF(right, y));
    }
    painter.restore();
}

void paintFolder(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(box.width(), box.height());
    const qreal width = side;
    const qreal height = side * 0.78;
    const QRectF body(box.center().x() - width / 2 + 0.5, box.center().y() - height / 2 + 0.5, width - 1, height - 1);
    // The tab's height is used twice: the folder's body starts one tab below the top, and the line
    // across its front lies two tabs below. In a box of 12 these are about 1.8 and 3.7 units down.
    const qreal tab = body.height() * 0.22;
    QPainterPath outline;
    outline.moveTo(body.left(), body.top() + tab);
    outline.lineTo(body.left(), body.top() + 1);
    outline.quadTo(body.left(), body.top(), body.left() + 1, body.top());
    outline.lineTo(body.left() + body.width() * 0.36, body.top());
    outline.lineTo(body.left() + body.width() * 0.46, body.top() + tab);
    outline.lineTo(body.right() - 1, body.top() + tab);
    outline.quadTo(body.right(), body.top() + tab, body.right(), body.top() + tab + 1);
    outline.lineTo(body.right(), body.bottom() - 1);
    outline.quadTo(body.right(), body.bottom(), body.right() - 1, body.bottom());
    outline.lineTo(body.left() + 1, body.bottom());
    outline.quadTo(body.left(), body.bottom(), body.left(), body.bottom() - 1);
    outline.closeSubpath();
    QPen pen(color, qMax<qreal>(1.0, side / 12));
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.drawLine(QPointF(body.left(), body.top() + tab * 2), QPointF(body.right(), body.top() + tab * 2));
    painter.restore();
}

namespace {

// The paint function is called before this returns, so it may capture its caller's arguments by
// reference.
template<typename Paint>
QIcon drawnIcon(Paint &&paint)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(16 * scale, 16 * scale);
        // Set before the painter is opened, since the painter takes its scale from the pixmap. The
        // 32-pixel pixmap with ratio 2 is then drawn in the same 16 units as the 16-pixel one.
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap's contents are undefined until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter);
        // Painting has to end before the pixmap is handed to the icon, which shares its data.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void paintPlus(QPainter &painter, const QPointF &center, qreal arm, qreal thickness, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, thickness);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(center - QPointF(arm, 0), center + QPointF(arm, 0));
    painter.drawLine(center - QPointF(0, arm), center + QPointF(0, arm));
    painter.restore();
}

} // namespace

QIcon folderWithPlus(const QColor &color)
{
    return drawnIcon([&color](QPainter &painter) {
        paintFolder(painter, QRectF(0, 1, 13, 13), color);
        // Needed again, because paintFolder has restored the painter to its state before the call.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The badge spans 7 to 16 on both axes, so it ends exactly at the canvas edge. The plus
        // reaches 2.2 + 0.7 = 2.9 units from the centre, well inside the radius of 4.5.
        painter.drawEllipse(QPointF(11.5, 11.5), 4.5, 4.5);
        paintPlus(painter, QPointF(11.5, 11.5), 2.2, 1.4, Qt::white);
    });
}

QIcon plus(const QColor &color)
{
    return drawnIcon([&color](QPainter &painter) { paintPlus(painter, QPointF(8, 8), 5.5, 1.8, color); });
}

} // namespace velorin::sidebar::SidebarIcons
