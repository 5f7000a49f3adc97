#pragma once

#include "canvas/CanvasLook.h"
#include "look/Fonts.h"

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;
class QPalette;
class QString;

namespace velorin::variables {

// The measurements and colours that the painted rows of the list and the
// row widget of the variable being edited share, so that a row looks the
// same whether it is painted or a widget. Lengths are logical pixels.
namespace rowLook {

// A variable row: 8 above and below a line of text; a one-pixel divider
// under it completes the pitch of 43.
constexpr int rowHeight = 42;
constexpr int rowPitch = rowHeight + 1;
constexpr int sidePadding = 12;
constexpr int separatorPadding = 4;
constexpr int swatchSize = 18;
constexpr int swatchSpacing = 6;
constexpr int dividerInset = 12;

// The monospaced body text of names and values.
inline QFont monospacedBody()
{
    return velorin::look::monospaceFont(13);
}
// The separator's font: the default one.
QFont separatorFont();

// Where the parts of a variable row of the given rect lie: the name and
// the value areas share the width beside the separator equally.
struct RowGeometry
{
    QRect nameArea; // takes taps; the name's text starts 12 in
    QRect nameText;
    QRect separator; // ":" with 4 on both sides; takes no taps
    QRect valueArea; // takes taps, except on the swatch
    QRect swatch;    // in valueArea; used only for a colour value
    QRect valueText; // in valueArea; after the swatch for a colour value
};
RowGeometry rowGeometry(const QRect &rect, bool hasSwatch);

// The window background, the editing tint when editing, and the divider
// along the bottom of rect (the whole pitch).
void paintRowBackground(QPainter &painter, const QRect &rect, const QPalette &palette, bool editing);

// The mark of the variable that has the keyboard focus in the list: an
// accent outline inside the row's line (rect is the whole pitch).
void paintFocusFrame(QPainter &painter, const QRect &rect, const QPalette &palette);

// The mark of the open value field while it has the keyboard: an outline
// round the value area (valueArea of rowGeometry()), in the accent colour
// made to stand out from the row's editing tint.
void paintFieldFrame(QPainter &painter, const QRect &valueArea, const QPalette &palette);

} // namespace rowLook

} // namespace velorin::variables
