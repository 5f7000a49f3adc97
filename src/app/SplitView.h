#pragma once

#include <QSplitter>

namespace velorin::app {

// Two panes side by side, one of which its owner shows or hides: the
// sidebar beside the detail area, the property panel beside the canvas.
//
// Showing or hiding is applied one event-loop turn after it is asked for,
// without animation, and a request for the state the pane is in changes
// nothing. A pane the user dragged shut counts as hidden, and the owner's
// next request to show it opens it again; the split view reports nothing
// back. When the pane is hidden on request its width is remembered, and
// when it is shown again it gets that width back (one more turn later),
// provided the split view is wide enough for it.
class SplitView : public QSplitter
{
    Q_OBJECT

public:
    enum class Pane { First, Second };

    // first and second become children of the split view. togglable names
    // the pane that setPaneShown() acts on; its width starts at
    // initialWidth.
    SplitView(QWidget *first, QWidget *second, Pane togglable, int initialWidth, QWidget *parent = nullptr);

    // Makes assistive technology read the dividers as separators named
    // "Divider"; once per process, later calls do nothing. The constructor
    // calls it.
    static void installAccessibility();

    // Queues showing or hiding the togglable pane (see above).
    void setPaneShown(bool shown);
    // Hides the togglable pane at once, remembering its width as a queued
    // hide does, and gives the other pane its new width before returning.
    void hidePaneNow();
    bool isPaneCollapsed() const;
    // The width the pane gets back when it is shown again.
    int savedPaneWidth() const { return m_savedWidth; }

protected:
    QSplitterHandle *createHandle() override;

private:
    void setPaneCollapsed(bool collapsed);
    int paneIndex() const { return m_togglable == Pane::First ? 0 : 1; }
    QWidget *pane() const { return widget(paneIndex()); }

    Pane m_togglable;
    int m_savedWidth;
};

} // namespace velorin::app
