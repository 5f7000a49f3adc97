#pragma once

#include <QStringView>

#include <optional>
#include <vector>

namespace velorin::code {

// Where places in one text stand in another that says much the same in
// another layout (the text as typed and as the writer wrote it): along the
// longest run of characters the two share in order, found with Myers's
// difference algorithm. A place after a character both keep (a caret after
// what was just typed) lands after that character; else one before a
// character both keep lands before it; else it lands after the last
// character both keep before it (at the start when there is none).
//
// The work grows with the texts' length times the number of differences:
// past maxWork character comparisons (or so many differences that what is
// kept of them would be large) it gives up with nothing, and the caller
// places its positions otherwise.
std::optional<std::vector<qsizetype>> mapPositions(QStringView from, QStringView to,
                                                   const std::vector<qsizetype> &positions,
                                                   qint64 maxWork = 200'000'000);

} // namespace velorin::code
