#include "CodeTextAccessibility.h"

// Empty until the text view's accessible interface is in.
namespace velorin::code::accessibility {

void install() {}
void textReplaced(CodeTextView *, qsizetype, const QString &, qsizetype) {}
void textReset(CodeTextView *) {}
void caretMoved(CodeTextView *) {}

} // namespace velorin::code::accessibility
