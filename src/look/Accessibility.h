#pragma once

#include <QAccessible>

namespace velorin::look::accessibility {

// Whether anyone hears accessibility events: an assistive technology, or a
// test's sink. Views skip building events while nobody does.
bool isListening();

// Hands event to the assistive technology, or to the test's sink when one
// is set.
void send(QAccessibleEvent *event);

// Events go to sink instead of the platform while it is set (null: back to
// the platform). Offscreen, Qt has no accessibility bridge to tell.
void setSinkForTests(void (*sink)(QAccessibleEvent *event));

// The windows the application's node lists besides Qt's own: its popups
// (Qt leaves every Qt::Popup out, so a screen reader could not reach an
// open editor from the application). Installs the application's
// interface; call before the first QAccessible question, best before the
// QApplication is made. Once is enough, more are harmless.
void installApplicationInterface();

// Widgets that hand the keyboard focus to another (a scroll area's
// viewport, a frame around a text) say "focused" only when they hold it
// themselves, so that one node at a time does; a QFrame drawn as a thin
// line is a separator. Applies to plain QWidgets
// and Velorin's own classes; installed before the views' own interfaces,
// which take precedence. Once is enough, more are harmless.
void installHandingOnInterface();

// Tells assistive technology of each move of the keyboard once, and of the
// node that has it. Qt tells of a widget taking the focus after the widget
// has told of the item in it that has the keyboard, and views tell again
// when their current item settles: a screen reader would speak the item,
// then its container, or one node twice, and where the focus moves on in
// steps a few turns apart, each step. The focus events are held until none
// has come for a moment (150 ms); then one is told, of the innermost node
// that has the keyboard (the focus widget's focus child, and its focus
// child), unless that node was told last and the focus has not left the
// window since. An event about another window than the focus widget's (an
// item of an open menu, which takes no focus), or about a node inside the
// one with the keyboard (an item of a menu that has taken it, which names
// no focus child), is told of its own node. All
// other events pass at once. Installs an update handler: call after the
// QApplication is made. Once is enough, more are harmless.
void installFocusCoalescing();
// Whether a focus event is held, waiting for the keyboard to stay put.
bool isFocusHeld();

} // namespace velorin::look::accessibility
