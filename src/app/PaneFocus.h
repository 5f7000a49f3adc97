#pragma once

#include <QList>

class QWidget;

namespace velorin::app {

// Moving the keyboard focus through a window's panes in a fixed order.
//
// The panes are given in the order the keyboard visits them (the sidebar,
// the tool bar, the editor, the panel); within a pane, widgets follow the
// window's focus chain. Only what a Tab press may focus counts: visible,
// enabled widgets of the window itself (not of its sheets or popups) whose
// focus policy includes Qt::TabFocus and that pass their focus on to no
// proxy. Widgets outside every pane come after the last one. Null entries
// are skipped, and so are the widgets of panes that are hidden or folded
// away (to no size, or out of their parent's bounds). A focus widget that Tab itself could not
// reach (a click-focus view) still counts as the place to move from.
//
// A widget whose "focusScope" property is true orders its own children: it
// is one stop of the order (it hands the focus on to the child that Tab or
// Shift+Tab should start at), its children are none, and a move from one of
// them is a move from it.
class PaneFocus
{
public:
    enum class Direction { Forward, Backward };

    // window: not owned; panes: widgets inside it (not owned).
    PaneFocus(QWidget *window, QList<QWidget *> panes);

    // The widget after (or before) from in that order, wrapping round; null
    // when the window has nothing to focus. from may be null: then the
    // first (or last) widget.
    QWidget *nextWidget(QWidget *from, Direction direction) const;
    // The first widget of the next (or previous) pane that has one, from the
    // pane holding from; wraps round.
    QWidget *nextPane(QWidget *from, Direction direction) const;

private:
    struct Entry
    {
        QWidget *widget;
        int pane;
        bool focusable;
    };
    QList<Entry> entries(QWidget *mustHold) const;
    int paneOf(const QWidget *widget) const;
    // The focus scope holding widget (not widget itself), or null.
    QWidget *scopeOf(const QWidget *widget) const;

    QWidget *m_window;         // not owned
    QList<QWidget *> m_panes;  // not owned; those shown
    QList<QWidget *> m_hidden; // not owned; hidden or folded to no size
};

} // namespace velorin::app
