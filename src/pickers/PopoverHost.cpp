/*
 * Opens editor popovers from the keyboard or from a button and records the latest one in the
 * caller's PopoverHolder. Each route finds a window and an anchor, builds the popover around the
 * factory's content, shows it and then stores it. The button routes first close the popover the
 * holder still has; the keyboard route only lets go of it and cancels its report.
 */
#include "PopoverHost.h"

#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <QWidget>

namespace velorin::pickers {

namespace {

// An ordinary window with a title bar; popups, tool windows, sheets and
// frameless windows are not.
bool isTitledWindow(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog) && !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

Popover *newPopover(QWidget *window, const PopoverContentFactory &makeContent)
{
    auto *popover = new Popover(window);
    // The factory must not return null: setContent() reads the window title of what it gets.
    popover->setContent(makeContent(*popover));
    return popover;
}

} // namespace

QWidget *documentWindow()
{
    for (QWidget *window = QApplication::activeWindow(); window;) {
        if (isTitledWindow(window))
            return window;
        // Steps from a popup or tool window to the window of its parent; one without a parent ends
        // the walk and leaves the choice to the search below.
        QWidget *parent = window->parentWidget();
        window = parent ? parent->window() : nullptr;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && qobject_cast<QMainWindow *>(window))
            return window;
    }
    return nullptr;
}

QRect anchorAtMouse()
{
    return {QCursor::pos(), QSize(1, 1)};
}

QRect anchorBelow(const QWidget &view)
{
    const QRect bounds = view.rect();
    // bottom() is the last row inside the view: one of 100 by 22 pixels gives the local point (49,
    // 21).
    return {view.mapToGlobal(QPoint(bounds.center().x(), bounds.bottom())), QSize(1, 1)};
}

Popover *openFromKeyboard(PopoverHolder &holder, const PopoverContentFactory &makeContent,
                          std::function<void()> onDismiss)
{
    QWidget *window = documentWindow();
    if (!window)
        return nullptr;
    // A window remembers its focus widget while another is active, so this also works when the
    // walk came up from a popup.
    const QWidget *focus = window->focusWidget();
    const QRect anchor = focus ? anchorBelow(*focus) : anchorAtMouse();

    QObject::disconnect(holder.closeObserver);
    holder.closeObserver = {};
    holder.popover = nullptr;

    Popover *popover = newPopover(window, makeContent);
    popover->showAt(anchor, Popover::Edge::Below);
    holder.popover = popover;
    if (onDismiss) {
        // The popover is the context: the report outlives the holder.
        holder.closeObserver =
            QObject::connect(popover, &Popover::closed, popover,
                             [weakHolder = QPointer<PopoverHolder>(&holder), onDismiss = std::move(onDismiss)] {
                                 const std::function<void()> dismiss = onDismiss; // outlives the disconnect
                                 // Cleared before onDismiss runs, so a callback that opens another
                                 // popover through this holder keeps the new connection.
                                 if (weakHolder) {
                                     QObject::disconnect(weakHolder->closeObserver);
                                     weakHolder->closeObserver = {};
                                 }
                                 dismiss();
                             });
    }
    return popover;
}

Popover *openAtMouse(PopoverHolder &holder, QWidget &button, const PopoverContentFactory &makeContent,
                     Popover::Edge edge, Popover::Focus focus)
{
    // Read first, so a pointer that moves during the closing and building does not shift the
    // anchor.
    const QRect anchor = anchorAtMouse();
    // Closing emits closed() at once, so the dismissal report of a popover opened by keyboard runs
    // here, before the new one is built.
    if (holder.popover)
        holder.popover->close();
    Popover *popover = newPopover(button.window(), makeContent);
    popover->setOpener(&button);
    popover->showAt(anchor, edge, focus);
    holder.popover = popover;
    return popover;
}

Popover *openBelowButton(PopoverHolder &holder, QWidget &button, const PopoverContentFactory &makeContent)
{
    if (holder.popover)
        holder.popover->close();
    Popover *popover = newPopover(button.window(), makeContent);
    // Has to come before showAt(), which otherwise takes the currently focused widget as the
    // opener.
    popover->setOpener(&button);
    popover->showAt(anchorBelow(button), Popover::Edge::Below, Popover::Focus::FirstControl);
    holder.popover = popover;
    return popover;
}

} // namespace velorin::pickers
