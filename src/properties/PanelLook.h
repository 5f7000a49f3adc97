#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QRectF>

class QPainter;

// The property panel's colours, fonts and small glyphs, taken from the
// system palette so that light and dark desktops both look right. Sizes are
// logical pixels.
namespace velorin::properties::PanelLook {

// The green of the add row's commit mark.
QColor confirmColor(const QPalette &palette);

enum class Glyph {
    Plus,
    SortArrows,  // an arrow up beside an arrow down
    Cross,       // delete, cancel
    Check,       // commit, the active variable
    CurlyBraces, // the variable picker
    TextCursor,  // the typed-text row of a suggestion menu
    MagnifyingGlass,
    CircledCross,       // "Use raw value"
    FilledCircledCross, // clears a search field
    SplitRectangle,     // the media row
};

// Draws glyph into box in color; weight scales the stroke (1 = regular).
void paintGlyph(QPainter &painter, Glyph glyph, const QRectF &box, const QColor &color, qreal weight = 1.0);
QIcon glyphIcon(Glyph glyph, const QColor &color, int logicalSize, qreal weight = 1.0);

} // namespace velorin::properties::PanelLook
