/*
 * Turns Tab and Shift+Tab into the field's own actions: the shortcut check only claims the key,
 * and the press that follows queues the action.
 */
#include "FieldTabKeys.h"

#include "platform/MainQueue.h"

#include <QKeyEvent>

namespace velorin::properties {

bool FieldTabKeys::take(QObject *field, QEvent *event) const
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    const bool shift = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
    const std::function<void()> &action = shift ? onShiftTab : onTab;
    if (!action)
        return false;
    event->accept();
    // The lambda holds its own copy of the action, which outlives this struct.
    if (event->type() == QEvent::KeyPress)
        platform::postToMain(field, [action] { action(); });
    return true;
}

} // namespace velorin::properties
