#pragma once

#include <QFont>

namespace velorin::look {

// The application's font at a pixel size and weight.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// The system's fixed-width font, for selectors, names, values and code.
QFont monospaceFont(int pixelSize = 13, QFont::Weight weight = QFont::Normal);

} // namespace velorin::look
