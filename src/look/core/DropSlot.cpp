/*
 * Turns a drag distance into a list slot.
 */
#include "DropSlot.h"

#include <algorithm>
#include <cmath>

namespace velorin::look {

double dropTarget(qsizetype position, double dy, double pitch, qsizetype count)
{
    if (!std::isfinite(dy))
        return double(position);
    // Position 2, dy 30, pitch 20 and count 5 give 3.5, which dropSlot() rounds to 4.
    return std::clamp(double(position) + dy / pitch, 0.0, double(count));
}

qsizetype dropSlot(qsizetype position, double dy, double pitch, qsizetype count)
{
    return qsizetype(std::round(dropTarget(position, dy, pitch, count)));
}

} // namespace velorin::look
