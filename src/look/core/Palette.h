#pragma once

#include <QColor>
#include <QPalette>

namespace velorin::look {

// What every view colours with, decided once from the palette. Dark and
// light are told by the window colour, since Qt 6.4 offers no scheme query.
bool isDark(const QPalette &palette);

QColor accentColor(const QPalette &palette);
// Text and glyphs on an accent-filled background.
QColor onAccentColor(const QPalette &palette);

// Secondary text (captions, counts, placeholders, the names of properties
// and variables): the window text blended into the window colour, so that
// it reads the same on any background it is painted over, and darkened (or
// lightened) where needed to keep body text's contrast on the window and
// base colours.
QColor secondaryTextColor(const QPalette &palette);
// Hairlines and dividers, blended alike.
QColor separatorColor(const QPalette &palette);

// The fill of fields and small controls.
QColor controlBackgroundColor(const QPalette &palette);
// The fill behind content such as a preview band or option boxes.
QColor textBackgroundColor(const QPalette &palette);
QColor windowBackgroundColor(const QPalette &palette);

// color with its opacity multiplied by alpha.
QColor withAlpha(QColor color, qreal alpha);
// share of top over bottom, opaque.
QColor blended(const QColor &top, const QColor &bottom, qreal share);

} // namespace velorin::look
