#include "PaintedItemAccessible.h"

#include <QAbstractScrollArea>
#include <QWindow>

namespace velorin::look::accessibility {

PaintedItemAccessible::PaintedItemAccessible(QAbstractScrollArea *area)
    : m_area(area)
{
}

QWindow *PaintedItemAccessible::window() const
{
    return m_area ? m_area->window()->windowHandle() : nullptr;
}

QAccessibleInterface *PaintedItemAccessible::parent() const
{
    return m_area ? QAccessible::queryAccessibleInterface(m_area) : nullptr;
}

QRect PaintedItemAccessible::rect() const
{
    if (!isValid())
        return {};
    const QRect shown = viewportRect();
    return QRect(m_area->viewport()->mapToGlobal(shown.topLeft()), shown.size());
}

QAccessible::State PaintedItemAccessible::shownState(const QRect &shownArea) const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    if (!m_area->isVisible())
        state.invisible = true;
    if (!m_area->isVisible() || !m_area->viewport()->rect().intersects(shownArea))
        state.offscreen = true;
    return state;
}

} // namespace velorin::look::accessibility
