#pragma once

#include "Popover.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

namespace velorin::pickers {

// What one opener remembers of the editor popover it showed last. Owned by
// the opener (a picker button, the add-property row) through a QObject
// parent, so it lives as long as the opener does. Destroying a holder neither
// closes its popover nor stops the popover's dismissal report.
class PopoverHolder : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The popover most recently shown through this holder; null once it has
    // closed and gone.
    QPointer<Popover> popover;
    // The keyboard route's dismissal report of that popover, when one was
    // asked for; cleared when it has run or been cancelled.
    QMetaObject::Connection closeObserver;
};

using BoxShadowPopoverHolder = PopoverHolder;
using FlexPopoverHolder = PopoverHolder;

// Builds an editor's content for a new popover. The popover is passed so
// that content which ends the popover itself (a pick) can close it.
using PopoverContentFactory = std::function<QWidget *(Popover &popover)>;

// The window that document editing happens in: the active window, or the
// first ordinary titled window up its chain of parents when the active
// window is a popup, tool or other title-less window; failing that, the
// first visible main window. Null when there is none.
QWidget *documentWindow();

// One pixel at the mouse pointer, in global coordinates.
QRect anchorAtMouse();
// One pixel below the horizontal middle of view, in global coordinates.
QRect anchorBelow(const QWidget &view);

// The keyboard route: opens the content below the middle of the document
// window's focus widget (at the mouse when it has none), preferring the edge
// below. A popover this holder still shows is not closed but forgotten: its
// dismissal is no longer reported. onDismiss, when given, runs once after the
// new popover has closed, also when the holder is gone by then. Returns the
// popover, or null (and changes nothing, reports nothing) when there is no
// document window.
Popover *openFromKeyboard(PopoverHolder &holder, const PopoverContentFactory &makeContent,
                          std::function<void()> onDismiss);

// The mouse route, from a button clicked: closes the holder's previous
// popover, then opens the content at the mouse on `edge`, in the button's
// window, with the keyboard where focus says. When it closes the keyboard
// goes back to the button. No dismissal is reported. Returns the popover.
Popover *openAtMouse(PopoverHolder &holder, QWidget &button, const PopoverContentFactory &makeContent,
                     Popover::Edge edge = Popover::Edge::Below, Popover::Focus focus = Popover::Focus::Frame);
// The same from the keyboard, for a button pressed with Space or Return:
// the popover opens below the button, with the keyboard in its content, and
// gives the keyboard back to the button when it closes.
Popover *openBelowButton(PopoverHolder &holder, QWidget &button, const PopoverContentFactory &makeContent);

} // namespace velorin::pickers
