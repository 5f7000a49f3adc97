/*
 * Answers the accessibility questions shared by views that paint their items instead of giving
 * them widgets. PaintedListAccessible numbers its children with the leading ones first and the
 * items after, and converts between that index and an item's position; PaintedItemAccessible leads
 * back from an item to its area. Subclasses supply the items, their places and the current one
 * through virtual methods.
 */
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
    // m_area is a QPointer and turns null when the area is destroyed, so an item that outlives its
    // area answers null here.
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

PaintedListAccessible::PaintedListAccessible(QAbstractScrollArea *area, QAccessible::Role role)
    : QAccessibleWidget(area, role)
{
}

int PaintedListAccessible::childCount() const
{
    return leadingCount() + itemCount();
}

QAccessibleInterface *PaintedListAccessible::child(int index) const
{
    const int before = leadingCount();
    if (index >= 0 && index < before)
        return leading(index);
    // With 2 leading children and 5 items, index 3 is position 1, while index 7 gives position 5,
    // which is out of range and yields null.
    const int position = index - before;
    return position >= 0 && position < itemCount() ? item(position) : nullptr;
}

int PaintedListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    if (const int own = indexOfLeading(child); own >= 0)
        return own;
    // Only the items follow: the viewport and the scroll bars are the
    // area's own business.
    const int position = positionOf(child);
    return position < 0 ? -1 : leadingCount() + position;
}

QAccessibleInterface *PaintedListAccessible::childAt(int x, int y) const
{
    // The point comes in screen coordinates, but positionAt expects the viewport's. Leading
    // children are not looked for here.
    const int position = positionAt(area()->viewport()->mapFromGlobal(QPoint(x, y)));
    return position >= 0 && position < itemCount() ? item(position) : nullptr;
}

QAccessibleInterface *PaintedListAccessible::focusChild() const
{
    if (area()->hasFocus()) {
        if (const int current = currentPosition(); current >= 0 && current < itemCount())
            return item(current);
    }
    // Reached when the focus is elsewhere or no item is current; the base class then decides.
    return QAccessibleWidget::focusChild();
}

QAccessible::State PaintedListAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The keyboard is on one item: that item says so, not the area too.
    if (state.focused && currentPosition() >= 0)
        state.focused = false;
    return state;
}

} // namespace velorin::look::accessibility
