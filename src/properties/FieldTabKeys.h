#pragma once

#include <functional>

class QEvent;
class QObject;

namespace velorin::properties {

// What Tab and Shift+Tab do in a field of the panel's rows, when the row
// gives them an action instead of the usual move of the focus: the action
// runs on the next turn of the event loop, since a field the action removes
// must not be inside its own event handler.
struct FieldTabKeys
{
    std::function<void()> onTab;
    std::function<void()> onShiftTab;

    // Takes a Tab or Shift+Tab that has an action, from its shortcut check
    // (so that no shortcut of the window takes it) and its press (which
    // runs the action); false for any other event, which the field handles.
    bool take(QObject *field, QEvent *event) const;
};

} // namespace velorin::properties
