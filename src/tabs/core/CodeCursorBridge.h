#pragma once

#include "model/ItemId.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace velorin::tabs {

// Where the code tab's caret stands, as ids of the shown file: the ruleset
// whose block holds it and the declaration on its line; each absent when
// there is none.
struct CodeCaretPlace
{
    std::optional<model::RulesetId> rulesetId;
    std::optional<model::DeclarationId> propertyId;

    friend bool operator==(const CodeCaretPlace &, const CodeCaretPlace &) = default;
};

// The canvas's link to the code tab's text view. The canvas owns one for its
// whole life; each code editor links itself when it makes its text view. The
// link is weak: once the linked editor is destroyed the bridge answers as if
// nothing were linked.
class CodeCursorBridge
{
public:
    // editor: the object whose life bounds the link (the code editor);
    // caretPlace: reads where the caret stands; clearUndoHistory: drops the
    // text view's own typing steps (never the model's steps of other tabs).
    void link(QObject *editor, std::function<CodeCaretPlace()> caretPlace, std::function<void()> clearUndoHistory);

    // Drops the link when editor is the linked one.
    void unlink(const QObject *editor);

    bool isLinked() const { return !m_editor.isNull(); }

    // Both absent when no code editor is linked or it is gone.
    CodeCaretPlace rulesetAndPropAtCursor() const;

    // Does nothing without a linked code editor.
    void clearUndoHistory();

private:
    QPointer<QObject> m_editor;
    std::function<CodeCaretPlace()> m_caretPlace;
    std::function<void()> m_clearUndoHistory;
};

} // namespace velorin::tabs
