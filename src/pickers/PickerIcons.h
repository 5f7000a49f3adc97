#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

// The small glyphs of the value editors, drawn as vector shapes in one
// colour so they follow the palette and stay sharp at any scale.
namespace velorin::pickers {

enum class PickerIcon {
    Plus,
    Trash,
    Blur,         // a drop
    Spread,       // a diagonal two-headed arrow
    ShadowEditor, // a square over a dashed square
    FlexEditor,   // a two-by-two grid
    ArrowRight,
    ArrowLeft,
    ArrowDown,
    ArrowUp,
    ChevronLeft,
    ChevronRight,
    Palette, // a painter's palette
};

// Draws icon into box (its largest centred square) in color.
void paintIcon(QPainter &painter, PickerIcon icon, const QRectF &box, const QColor &color);

// The icon as a pixmap of logicalSize pixels square, sharp at devicePixelRatio.
QPixmap iconPixmap(PickerIcon icon, const QColor &color, int logicalSize, qreal devicePixelRatio);

// The icon for buttons, at one and two device pixels per logical pixel.
QIcon makeIcon(PickerIcon icon, const QColor &color, int logicalSize);

} // namespace velorin::pickers
