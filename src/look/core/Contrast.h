#pragma once

#include <QColor>
#include <QPalette>

namespace velorin::look {

// The relative luminance of an opaque colour, as contrast ratios are
// computed for legibility (0 for black, 1 for white).
double relativeLuminance(const QColor &color);

// How far apart two opaque colours stand for the eye, from 1 (the same) to
// 21 (black and white).
double contrastRatio(const QColor &first, const QColor &second);

// The contrast body text needs against its background, and that a glyph
// or the outline of a control needs.
constexpr double textContrast = 4.5;
constexpr double glyphContrast = 3.0;

// color, or, where it does not stand out enough from background, color moved
// towards white (on a dark background) or black (on a light one), just far
// enough to reach minimum.
QColor readableOn(const QColor &color, const QColor &background, double minimum = textContrast);

// The accent colour as text (or, with glyphContrast, a glyph) on the
// palette's background role: the palette's highlight, made readable there.
QColor accentInk(const QPalette &palette, QPalette::ColorRole background = QPalette::Window,
                 double minimum = textContrast);

} // namespace velorin::look
