#include "EditedRange.h"

#include <algorithm>

namespace velorin::code {

void EditedRange::add(qsizetype position, qsizetype removed, qsizetype added)
{
    const qsizetype delta = newEnd - oldEnd + added - removed;
    // The new end: this edit's, moved by the later change when that ends
    // before it; the later change's own when it reaches past it.
    newEnd = newEnd >= position + removed ? newEnd + added - removed : position + added;
    start = std::min(start, position);
    oldEnd = newEnd - delta;
}

} // namespace velorin::code
