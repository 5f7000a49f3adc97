#pragma once

#include <QStringView>

#include <optional>
#include <vector>

namespace velorin::code {

// Where places in one text stand in another that says much the same in
// another layout (the text as typed and as the writer wrote it): along the
// longest run of characters the two share in order, found with Myers's
// difference algorithm. A place before a character both keep lands before
// that character; one before a character only the first has lands before
// the next character both keep (the end of the second text when none
// follows).
//
// The work grows with the texts' length times the number of differences:
// past maxWork character comparisons (or so many differences that what is
// kept of them would be large) it gives up with nothing, and the caller
// places its positions otherwise.
std::optional<std::vector<qsizetype>> mapPositions(QStringView from, QStringView to,
                                                   const std::vector<qsizetype> &positions,
                                                   qint64 maxWork = 200'000'000);

} // namespace velorin::code
