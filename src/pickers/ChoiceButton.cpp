#include "ChoiceButton.h"

#include <QKeyEvent>

namespace velorin::pickers {

void ChoiceButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Shift+Return and the like are left to whoever wants them.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held key picks once, as a held Space does.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace velorin::pickers
