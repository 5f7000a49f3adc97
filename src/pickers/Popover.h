#pragma once

#include <QFrame>
#include <QPointer>
#include <QRect>

namespace velorin::pickers {

// A transient frame that hosts one editor's content next to an anchor: a
// Qt::Popup, so a click outside it or Escape closes it. It sizes itself to
// its content (also when the content grows) and stays on the anchor's
// screen.
//
// A popover is shown once. When it has closed, for whatever reason (a click
// outside, Escape, close(), hide(), or its window going away), it reports
// closed() exactly once and deletes itself on the next turn of the event
// loop; hold it in a QPointer.
class Popover : public QFrame
{
    Q_OBJECT

public:
    // Which side of the anchor the popover prefers; it takes the opposite
    // side when the preferred one has no room on the screen.
    enum class Edge {
        Below,
        Leading, // to the left
    };

    // window: the window it belongs to (not owned; the popover is its child
    // and goes away with it).
    explicit Popover(QWidget *window);
    ~Popover() override;

    // Makes assistive technology read a popover as a dialog named by its
    // window title, listed by the application while it is open; once per
    // process, later calls do nothing. The constructor calls it.
    static void installAccessibility();

    // Takes ownership of content and its window title. Call once, before
    // show().
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Where the keyboard starts in a popover just shown.
    enum class Focus {
        FirstControl, // the content's first control (or its focus proxy), as when opened from the keyboard
        Frame,        // the frame itself (Escape works, no control is marked)
    };

    // anchor: global coordinates, usually one pixel at the mouse or below the
    // middle of a field.
    void showAt(const QRect &anchor, Edge edge, Focus focus = Focus::FirstControl);

    // The control the keyboard goes back to when the popover closes: the
    // button clicked to open it (a click does not focus it), else the widget
    // that had the keyboard when the popover was shown. Without it the
    // keyboard would fall back to wherever the window had it before, such as
    // the cards, where Delete deletes rulesets. Call before showAt().
    void setOpener(QWidget *opener) { m_opener = opener; }

    bool hasClosed() const { return m_closeReported; }

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reportClosed();
    void returnKeyboardToOpener();
    void place();

    QPointer<QWidget> m_content; // owned (child)
    QPointer<QWidget> m_opener;  // not owned
    QRect m_anchor;
    QSize m_placedSize; // the size place() last placed the popover at
    Edge m_edge = Edge::Below;
    bool m_shown = false;
    bool m_closeReported = false;
    bool m_tookKeyboardGrab = false; // shown over another popup (see showAt())
};

// Where a popover of `size` goes for `anchor` inside `available` (both in
// global coordinates): on the preferred edge, `gap` pixels off the anchor,
// centred on it along that edge; on the opposite edge when the preferred one
// has no room but that one has; and always shifted into `available` as far
// as the size allows.
QPoint popoverPosition(const QRect &anchor, const QSize &size, const QRect &available, Popover::Edge edge, int gap = 4);

} // namespace velorin::pickers
