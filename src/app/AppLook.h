#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPalette>
#include <QStringView>
#include <QWidget>

// The application's colours, fonts and icons, taken from the system palette
// so that light and dark desktops both look right. Sizes are logical pixels.
namespace velorin::app::appLook {

// The icon of the application's set named name (the file name under
// :/icons without ".svg"), drawn in color, logicalSize pixels square, sharp
// at devicePixelRatio.
QPixmap icon(QStringView name, const QColor &color, int logicalSize, qreal devicePixelRatio);

// The "{}"-style marks of the welcome and empty-folder screens: accent at the
// top-leading corner fading to 60 % opacity at the bottom-trailing one.
void applyMarkGradient(QPixmap &pixmap, const QColor &accent);

// Sets one colour of widget's own palette, leaving the rest to the system.
void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);

} // namespace velorin::app::appLook
