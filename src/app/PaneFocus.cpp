/*
 * Works out where the focus goes next without moving it: callers get a widget back, or null. The
 * constructor sorts the panes into shown and hidden once, so an object answers for the layout it
 * was built in. Each query then rebuilds a list of stops from the window's focus chain, sorted by
 * pane index, and walks it with wrap-around: nextWidget() by stop, nextPane() by pane.
 */
#include "PaneFocus.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace velorin::app {

PaneFocus::PaneFocus(QWidget *window, QList<QWidget *> panes)
    : m_window(window)
{
    for (QWidget *pane : panes) {
        if (!pane)
            continue;
        // A pane folded away by its splitter can stay "visible", at no size
        // or outside its parent.
        const QWidget *parent = pane->parentWidget();
        if (pane->isVisibleTo(window) && !pane->size().isEmpty()
            && (!parent || pane->geometry().intersects(parent->rect())))
            m_panes.append(pane);
        else
            m_hidden.append(pane);
    }
}

int PaneFocus::paneOf(const QWidget *widget) const
{
    for (qsizetype i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i] == widget || m_panes[i]->isAncestorOf(widget))
            return int(i);
    }
    // One past the last shown pane, so widgets outside them sort to the end.
    return int(m_panes.size());
}

QWidget *PaneFocus::scopeOf(const QWidget *widget) const
{
    for (QWidget *parent = widget ? widget->parentWidget() : nullptr; parent && parent != m_window;
         parent = parent->parentWidget()) {
        if (parent->property("focusScope").toBool())
            return parent;
    }
    return nullptr;
}

// The window's widgets in visiting order; mustHold is kept even when Tab
// could not reach it, so that a move can start from it.
QList<PaneFocus::Entry> PaneFocus::entries(QWidget *mustHold) const
{
    QList<Entry> list;
    for (QWidget *widget = m_window->nextInFocusChain(); widget && widget != m_window;
         widget = widget->nextInFocusChain()) {
        if (scopeOf(widget))
            continue;
        const bool focusable = widget->window() == m_window && !widget->focusProxy() && widget->isEnabled()
            && widget->isVisibleTo(m_window) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && std::none_of(m_hidden.cbegin(), m_hidden.cend(),
                            [widget](const QWidget *pane) { return pane->isAncestorOf(widget); });
        if (focusable || widget == mustHold)
            list.append({widget, paneOf(widget), focusable});
    }
    // The sort must be stable: the focus chain's order within a pane survives only because equal
    // entries keep their places.
    std::stable_sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) { return a.pane < b.pane; });
    return list;
}

QWidget *PaneFocus::nextWidget(QWidget *from, Direction direction) const
{
    // entries() leaves out widgets inside a scope, so the move has to start from the scope itself.
    if (QWidget *scope = scopeOf(from))
        from = scope;
    const QList<Entry> list = entries(from);
    const qsizetype count = list.size();
    if (count == 0)
        return nullptr;
    const auto found =
        std::find_if(list.cbegin(), list.cend(), [from](const Entry &entry) { return entry.widget == from; });
    qsizetype index = found == list.cend() ? -1 : found - list.cbegin();
    const int step = direction == Direction::Forward ? 1 : -1;
    // Starts just outside the list, so the first step lands on its first entry going forward, or
    // its last going backward.
    if (index < 0)
        index = direction == Direction::Forward ? -1 : count;
    for (qsizetype tried = 0; tried < count; ++tried) {
        // Adding count keeps the remainder from going negative: of 5 entries, back from 0 gives
        // (-1 + 5) % 5 = 4.
        index = ((index + step) % count + count) % count;
        if (list[index].focusable && list[index].widget != from)
            return list[index].widget;
    }
    return nullptr;
}

QWidget *PaneFocus::nextPane(QWidget *from, Direction direction) const
{
    const QList<Entry> list = entries(nullptr);
    if (list.isEmpty())
        return nullptr;
    const int paneCount = int(m_panes.size()) + 1; // and the widgets outside every pane
    if (QWidget *scope = scopeOf(from))
        from = scope;
    // With three shown panes paneCount is 4; without a from, forward starts at 3 and tries pane 0
    // first, backward starts at 0 and tries 3, the widgets outside.
    const int start = from ? paneOf(from) : (direction == Direction::Forward ? paneCount - 1 : 0);
    const int step = direction == Direction::Forward ? 1 : -1;
    // The last round comes back to the starting pane, so its own first widget is the answer when
    // no other pane has a stop.
    for (int tried = 1; tried <= paneCount; ++tried) {
        const int pane = ((start + step * tried) % paneCount + paneCount) % paneCount;
        const auto first =
            std::find_if(list.cbegin(), list.cend(), [pane](const Entry &entry) { return entry.pane == pane; });
        if (first != list.cend())
            return first->widget;
    }
    return nullptr;
}

} // namespace velorin::app
