#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QStringView>

class QPalette;

// The application's colours, fonts and icons, taken from the system palette
// so that light and dark desktops both look right. Sizes are logical pixels.
namespace velorin::app::look {

// Qt 6.4 has no colour-scheme query: a dark window background means a dark
// desktop.
bool isDark(const QPalette &palette);
// The colour of buttons that lead on and of the application's marks.
QColor accentColor(const QPalette &palette);
// The text on an accent-filled button.
QColor onAccentColor(const QPalette &palette);
// Text that explains rather than names: the window text, faded.
QColor secondaryTextColor(const QPalette &palette);

// The system font at pixelSize with weight.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

// The icon of the application's set named name (the file name under
// :/icons without ".svg"), drawn in color, logicalSize pixels square, sharp
// at devicePixelRatio.
QPixmap icon(QStringView name, const QColor &color, int logicalSize, qreal devicePixelRatio);

// The "{}"-style marks of the welcome and empty-folder screens: accent at the
// top-leading corner fading to 60 % opacity at the bottom-trailing one.
void applyMarkGradient(QPixmap &pixmap, const QColor &accent);

} // namespace velorin::app::look
