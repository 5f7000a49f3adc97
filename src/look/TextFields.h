#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace velorin::look {

// Lets field hold a text of any length. A line edit cuts what it is given
// at 32,767 characters unless told otherwise, and a selector, a media query
// or a value (an inlined font or image) can be far longer: a field that
// edits what the user wrote must never shorten it.
void holdWholeText(QLineEdit *field);

// Selects the whole text of field, the caret at its end, as selectAll()
// does, but without laying the text out again, which selectAll() does and
// which costs a value of megabytes most of a second.
void selectWholeText(QLineEdit *field);

// Tells the user why a typed text was not taken: a beep, and the reason
// shown under near as a tip until the next key or click, or a few seconds.
// One tip at a time. When near is hidden by then (its view closed as the
// edit ended), the tip shows where near was, over the nearest shown widget
// that holds it, or at that widget's top.
void showRefusal(QWidget *near, const QString &why);
// The tip showRefusal() shows now, or null.
QWidget *shownRefusal();

// The reason a selector, a name or a value the user typed is refused: it
// would change the structure the stylesheet reads back with. With subject
// (what kept its text, when the field that held the typed text has closed),
// the reason names it, cut to a few words.
QString structureRefusal(const QString &subject = {});
// The reason a declaration is not changed: its name or value is blank.
QString blankRefusal(const QString &subject = {});

} // namespace velorin::look
