#pragma once

#include <QtGlobal>

namespace velorin::look {

// The drop rule of every reordering drag: where an item shown at position
// among count items points when dragged dy pixels down (negative: up), in
// slots (k: the gap before item k, count: after the last item), one slot per
// pitch pixels, clamped to 0 through count. A dy that is not finite points
// at the item's own position.
double dropTarget(qsizetype position, double dy, double pitch, qsizetype count);
// That target rounded half away from zero: the slot it points at.
qsizetype dropSlot(qsizetype position, double dy, double pitch, qsizetype count);

} // namespace velorin::look
