#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QPainter;
class QRectF;

// The colours and fonts of the value editors, taken from the palette so that
// light and dark desktops both read well. Sizes are logical pixels.
namespace velorin::pickers::look {

// Qt 6.4 has no colour-scheme query: a dark window background means a dark
// desktop.
bool isDark(const QPalette &palette);
// Selected and active controls.
QColor accentColor(const QPalette &palette);
// Text on an accent fill.
QColor onAccentColor(const QPalette &palette);
// Labels that explain rather than name: the window text blended toward the
// window colour (opaque, so it reads the same on any background).
QColor secondaryTextColor(const QPalette &palette);
// Thin borders and dividers.
QColor separatorColor(const QPalette &palette);
// The fill of fields and small controls.
QColor controlBackgroundColor(const QPalette &palette);
// The fill behind content such as the preview band and option boxes.
QColor textBackgroundColor(const QPalette &palette);
QColor windowBackgroundColor(const QPalette &palette);

QColor withAlpha(QColor color, qreal alpha);

// The fixed-pitch system font at pixelSize.
QFont monospaceFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// The proportional system font at pixelSize.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// A rounded rectangle filled with fill and bordered inside its edge by a
// line of borderWidth in border, the look of the editors' small controls.
void paintField(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill, const QColor &border,
                qreal borderWidth);

} // namespace velorin::pickers::look
