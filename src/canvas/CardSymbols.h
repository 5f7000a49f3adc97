#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace velorin::canvas {

// The small pictures of the cards and the screens around them, drawn as
// vector shapes in one colour so that they follow the palette and stay
// sharp at any scale.
enum class CardSymbol {
    Character,      // a letter: text elements
    App,            // a rounded square: other elements
    SplitRectangle, // a box split in two: media queries
    Plus,
    Photo, // a framed landscape: an image that cannot be shown
    MagnifyingGlass,
    CurlyBraces,
    Dial, // a knob with a pointer: variables
};

// Draws symbol centred in box, as large as the box's shorter side allows,
// with strokes of lineWidth.
void paintSymbol(QPainter &painter, CardSymbol symbol, const QRectF &box, const QColor &color, qreal lineWidth);

} // namespace velorin::canvas
