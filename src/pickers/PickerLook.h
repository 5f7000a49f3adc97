#pragma once

#include "look/Fonts.h"
#include "look/Palette.h"

#include <QColor>
#include <QFont>
#include <QPalette>

class QPainter;
class QRectF;

// The colours and fonts of the value editors, taken from the palette so that
// light and dark desktops both read well. Sizes are logical pixels.
namespace velorin::pickers::look {

// The colours and fonts every view shares.
using velorin::look::accentColor;
using velorin::look::isDark;
using velorin::look::monospaceFont;
using velorin::look::onAccentColor;
using velorin::look::secondaryTextColor;
using velorin::look::separatorColor;
using velorin::look::systemFont;
using velorin::look::withAlpha;

// The fill of fields and small controls.
QColor controlBackgroundColor(const QPalette &palette);
// The fill behind content such as the preview band and option boxes.
QColor textBackgroundColor(const QPalette &palette);
QColor windowBackgroundColor(const QPalette &palette);

// A rounded rectangle filled with fill and bordered inside its edge by a
// line of borderWidth in border, the look of the editors' small controls.
void paintField(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill, const QColor &border,
                qreal borderWidth);

} // namespace velorin::pickers::look
