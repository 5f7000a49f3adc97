#pragma once

#include <QString>

namespace velorin::code {

class CodeTextView;

// The code tab's text view as assistive technology reads it: an editable
// text (role EditableText) whose characters, lines, caret and selection a
// screen reader can read and set, and which it can edit, with events for
// each change. Nothing is computed while no assistive technology listens.
namespace accessibility {

// Makes Qt's accessibility use the view's interface; the view's
// constructor calls it (once is enough, more are harmless).
void install();

// Called by the view after its characters changed: removed (the text that
// went, as far as the view kept it) at position, and added characters.
void textReplaced(CodeTextView *view, qsizetype position, const QString &removed, qsizetype added);
// Called by the view after its whole text was replaced (a new text filled).
void textReset(CodeTextView *view);
// Called by the view after the caret or the selection moved.
void caretMoved(CodeTextView *view);

} // namespace accessibility

} // namespace velorin::code
