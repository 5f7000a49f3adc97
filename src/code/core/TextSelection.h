#pragma once

#include <QtGlobal>

namespace velorin::code {

// A caret (position) and the other end of its selection (anchor), as
// offsets in UTF-16 units; both the same when nothing is selected.
struct TextSelection
{
    qsizetype anchor = 0;
    qsizetype position = 0;

    qsizetype start() const { return qMin(anchor, position); }
    friend bool operator==(const TextSelection &, const TextSelection &) = default;
};

} // namespace velorin::code
