#include "Popover.h"

#include "look/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace velorin::pickers {

namespace {

// Brings start into [low, high - length]; a length larger than the range
// starts at low, so the leading part stays visible.
int clampedStart(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length));
}

// The first widget of content's tab chain that takes focus by Tab, so the
// keyboard can work in the popover at once.
QWidget *firstFocusable(QWidget *content)
{
    if (!content)
        return nullptr;
    QWidget *widget = content;
    do {
        if ((widget == content || content->isAncestorOf(widget)) && (widget->focusPolicy() & Qt::TabFocus)
            && widget->isEnabled() && widget->isVisibleTo(content))
            return widget;
        widget = widget->nextInFocusChain();
    } while (widget && widget != content);
    return nullptr;
}

// Assistive technology lists a popover as a dialog, named by its window
// title, rather than as the bare frame it is built on.
QAccessibleInterface *accessiblePopover(const QString &className, QObject *object)
{
    if (object && object->isWidgetType() && className == QLatin1String(Popover::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    return nullptr;
}

} // namespace

void Popover::installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessiblePopover);
        return true;
    }();
    Q_UNUSED(installed);
    look::accessibility::installApplicationInterface();
}

QPoint popoverPosition(const QRect &anchor, const QSize &size, const QRect &available, Popover::Edge edge, int gap)
{
    const int availableRight = available.x() + available.width();
    const int availableBottom = available.y() + available.height();
    const int anchorRight = anchor.x() + anchor.width();
    const int anchorBottom = anchor.y() + anchor.height();

    if (edge == Popover::Edge::Below) {
        const int below = anchorBottom + gap;
        const int above = anchor.y() - gap - size.height();
        int y = below;
        if (below + size.height() > availableBottom) {
            if (above >= available.y())
                y = above;
            else if (anchor.y() - available.y() > availableBottom - anchorBottom)
                y = above; // neither fits: the side with more room
        }
        const int x = anchor.x() + anchor.width() / 2 - size.width() / 2;
        return {clampedStart(x, size.width(), available.x(), availableRight),
                clampedStart(y, size.height(), available.y(), availableBottom)};
    }

    const int leading = anchor.x() - gap - size.width();
    const int trailing = anchorRight + gap;
    int x = leading;
    if (leading < available.x()) {
        if (trailing + size.width() <= availableRight)
            x = trailing;
        else if (availableRight - anchorRight > anchor.x() - available.x())
            x = trailing;
    }
    const int y = anchor.y() + anchor.height() / 2 - size.height() / 2;
    return {clampedStart(x, size.width(), available.x(), availableRight),
            clampedStart(y, size.height(), available.y(), availableBottom)};
}

Popover::Popover(QWidget *window)
    : QFrame(window, Qt::Popup)
{
    installAccessibility();
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setForegroundRole(QPalette::Mid); // the frame line
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The frame follows the content's size hint, also while it grows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

Popover::~Popover()
{
    // Destroyed while open (its window went away): still one report.
    if (m_shown)
        reportClosed();
}

void Popover::setContent(QWidget *content)
{
    Q_ASSERT(!m_content);
    m_content = content;
    // The editor names its popover.
    setWindowTitle(content->windowTitle());
    layout()->addWidget(content);
}

void Popover::showAt(const QRect &anchor, Edge edge, Focus focus)
{
    m_anchor = anchor;
    m_edge = edge;
    adjustSize();
    place();
    m_shown = true;
    if (!m_opener)
        m_opener = QApplication::focusWidget();
    const QWidget *below = QApplication::activePopupWidget();
    show();
    // Qt gives the keyboard grab to the first popup only: one shown over
    // another (a variable's editor over the variable picker) would leave the
    // window system's keyboard focus with the popup below. Under an X window
    // manager nothing else moves it there, since a popup is no window the
    // manager activates. Taking the grab as the first popup took it puts it
    // here; hideEvent() hands it back to the popup below.
    if (below && below != this) {
        if (QWindow *handle = windowHandle())
            m_tookKeyboardGrab = handle->setKeyboardGrabEnabled(true);
    }
    // Content that knows where the keyboard starts names it as its focus
    // proxy (the flexbox grid: the option in use).
    QWidget *first = nullptr;
    if (focus == Focus::FirstControl)
        first = m_content && m_content->focusProxy() ? m_content->focusProxy() : firstFocusable(m_content);
    if (first)
        first->setFocus(Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
}

void Popover::place()
{
    const QScreen *screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(m_anchor.center(), size());
    // The popover's own rectangle, not its frame's: a popover has no frame
    // (where a platform gives it one, it stays the same as it moves).
    setGeometry(QRect(popoverPosition(m_anchor, size(), available, m_edge), size()));
    m_placedSize = size();
}

void Popover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (!m_shown)
        return;
    // Qt has taken this popover off its popups by now, and gives the grab
    // back to the one below only when that is the last; any other would be
    // left without the keyboard.
    if (std::exchange(m_tookKeyboardGrab, false)) {
        const QWidget *top = QApplication::activePopupWidget();
        if (top && top != this && top->windowHandle())
            top->windowHandle()->setKeyboardGrabEnabled(true);
    }
    returnKeyboardToOpener();
    reportClosed();
    deleteLater();
}

void Popover::returnKeyboardToOpener()
{
    // Qt has given the keyboard back to the widget that had it in the window
    // below, if any (a click in the panel ends its edit and leaves none); the
    // opener takes it from there. A click outside that closed the
    // popover is delivered after this, so a control it lands on still takes
    // the keyboard. An opener gone, hidden or disabled meanwhile (its row
    // went away) is left alone.
    QWidget *opener = m_opener;
    if (!opener || opener == this || isAncestorOf(opener) || !opener->isVisible() || !opener->isEnabled())
        return;
    if (opener->hasFocus())
        return;
    opener->setFocus(Qt::PopupFocusReason);
}

void Popover::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Placed again only for a new size: a popover that moves under the
    // pointer turns the next click into a click on something else.
    if (m_shown && !m_closeReported && size() != m_placedSize)
        place();
}

void Popover::reportClosed()
{
    if (m_closeReported)
        return;
    m_closeReported = true;
    Q_EMIT closed();
}

} // namespace velorin::pickers
