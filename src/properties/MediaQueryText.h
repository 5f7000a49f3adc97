#pragma once

#include <QString>
#include <QStringView>

namespace velorin::properties {

// The canonical form in which a typed media condition is stored: trimmed of
// spaces; top-level parts joined by "," (no spaces) or " and " (the word in
// any letter case, between white space, written in lower case); each part
// trimmed, and a part that holds a ":" and no "(" wrapped in parentheses
// ("max-width: 768px" becomes "(max-width: 768px)"). Letter case and spaces
// inside a part stay. Blank text gives the empty text.
//
// TODO: the canvas has the same canonical form for its media-query sheet;
// once both are in, keep one of the two and call it from both places.
QString normalizedMediaQuery(QStringView typed);

} // namespace velorin::properties
