#pragma once

#include <QFont>

namespace velorin::look {

// The application's font at a pixel size and weight.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// A font whose letters are all one width, for selectors, names, values and
// code: the system's fixed-width font when it is one, else the first
// one-width family of the machine (see oneWidthFont()).
QFont monospaceFont(int pixelSize = 13, QFont::Weight weight = QFont::Normal);

// Whether "i", "m", "W" and "." are drawn one width apart in font. Measured:
// a font's fixed-pitch flag is missing from some one-width families (Noto
// Sans Mono), and a desktop theme can name a proportional family as its
// fixed font.
bool isOneWidth(const QFont &font);

// preferred when it is one width; else the same font in the first family of
// the machine that is ("monospace" as the font configuration resolves it,
// then common one-width families, then any that measures so), or preferred
// itself when the machine has none.
QFont oneWidthFont(const QFont &preferred);

} // namespace velorin::look
