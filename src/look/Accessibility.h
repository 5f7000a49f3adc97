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
// themselves, so that one node at a time does. Applies to plain QWidgets
// and Velorin's own classes; installed before the views' own interfaces,
// which take precedence. Once is enough, more are harmless.
void installHandingOnInterface();

} // namespace velorin::look::accessibility
