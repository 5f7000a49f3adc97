/*
 * Holds an object to watch and two callbacks, and forwards each request to its callback only while
 * that object lives.
 */
#include "CodeCursorBridge.h"

#include <utility>

namespace velorin::tabs {

void CodeCursorBridge::link(QObject *editor, std::function<CodeCaretPlace()> caretPlace,
                            std::function<void()> clearUndoHistory)
{
    m_editor = editor;
    m_caretPlace = std::move(caretPlace);
    m_clearUndoHistory = std::move(clearUndoHistory);
}

void CodeCursorBridge::unlink(const QObject *editor)
{
    // Ignoring other objects keeps a late unlink by an earlier editor from dropping the link a
    // newer one has made.
    if (m_editor == editor)
        link(nullptr, {}, {});
}

CodeCaretPlace CodeCursorBridge::rulesetAndPropAtCursor() const
{
    if (m_editor.isNull() || !m_caretPlace)
        return {};
    return m_caretPlace();
}

void CodeCursorBridge::clearUndoHistory()
{
    if (!m_editor.isNull() && m_clearUndoHistory)
        m_clearUndoHistory();
}

} // namespace velorin::tabs
