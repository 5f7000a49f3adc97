/*
 * Repeats applyLook() on palette changes, ignoring those that arrive before lookReady().
 */
#include "ThemedWidget.h"

#include <QEvent>

namespace velorin::app {

void ThemedWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_lookReady)
        applyLook();
}

} // namespace velorin::app
