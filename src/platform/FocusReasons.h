#pragma once

#include <Qt>

namespace velorin::platform {

// Whether a field that loses the keyboard focus for reason is left, so that
// its edit ends: another window coming to the front, or a popup (a menu)
// opening over the field, only borrows the focus, which comes back.
inline bool leavesField(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace velorin::platform
