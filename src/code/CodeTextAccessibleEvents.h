#pragma once

#include <QString>

namespace velorin::code {

class CodeTextView;

// What the code tab's text view tells assistive technology of its changes:
// text inserted, removed or replaced, a new text, the caret and the
// selection moved. The view calls these; a screen reader then reads what it
// needs through the view's interface (CodeTextAccessible.h). Each event
// carries what changed, never the whole text, and nothing is computed while
// no assistive technology listens.
namespace accessibility {

// Called by the view after its characters changed: removed (the text that
// went, as far as the view kept it) at position, and added characters.
void textReplaced(CodeTextView *view, qsizetype position, const QString &removed, qsizetype added);
// Called by the view after its whole text was replaced (a new text filled).
void textReset(CodeTextView *view);
// Called by the view after the caret or the selection moved.
void caretMoved(CodeTextView *view);

} // namespace accessibility

} // namespace velorin::code
