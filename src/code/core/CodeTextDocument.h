#pragma once

#include "TextStore.h"
#include "TypingHistory.h"

namespace velorin::code {

// The code tab's text apart from any view of it: its characters
// (TextStore, which keeps pointing into the text it was filled from rather
// than copy it) and the history that undoes and redoes typing in it
// (TypingHistory). The text view shows one and makes every change of it, so
// that what it has laid out follows; the tab's controller reads it through
// its CodeDocument (TextViewDocument) and edits it through the view. Main
// thread only.
class CodeTextDocument
{
public:
    TextStore &store() { return m_store; }
    const TextStore &store() const { return m_store; }
    TypingHistory &history() { return m_history; }
    const TypingHistory &history() const { return m_history; }

private:
    TextStore m_store;
    TypingHistory m_history;
};

} // namespace velorin::code
