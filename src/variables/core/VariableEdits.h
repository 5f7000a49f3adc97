#pragma once

#include "canvas/EditResult.h"
#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include "model/CSSFile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <optional>

namespace velorin::platform {
class UndoManager;
}

namespace velorin::workspace {
class Workspace;
}

namespace velorin::variables {

using canvas::EditResult;

// The edits of the variables tab as changes of one file, each with one undo
// step on the window's undo manager: "Edit Variable", "Rename Variable",
// "Duplicate Variable", "Delete Variable" and "Move Variable".
//
// Every edit finds its ruleset and declaration again by id in the file's
// current rulesets; one that finds nothing, or would change nothing, does
// nothing at all (no change, no step, no markChanged()). Each edit calls
// CSSFile::markChanged() once after it changed the model, and so does each
// step. Steps target the file, hold it and its rulesets weakly and do
// nothing once what they restore is gone.
//
// Only moves can be redone: a move's step registers the opposite move, so
// undo and redo alternate; the other steps register nothing when undone.
// Without an undo manager the edits change the model without steps, except
// moves, which then change nothing.
class VariableEdits
{
    Q_DECLARE_TR_FUNCTIONS(VariableEdits)

public:
    // file must not be null; undoManager and workspace are not owned and
    // may be null.
    VariableEdits(model::CSSFilePtr file, platform::UndoManager *undoManager, workspace::Workspace *workspace);

    // "Edit Variable": stores newValue as it is. Refused, with nothing
    // changed, when the text would change the stylesheet's structure (see
    // model::changesStructureWhenWritten()).
    EditResult updateVariable(const model::DeclarationId &propertyId, const model::RulesetId &rulesetId,
                              const QString &newValue);

    // "Rename Variable": renames the declaration from its current name OLD
    // to newName, together with every other declaration of the file named
    // OLD (so overrides keep applying), and rewrites every var() reference
    // to OLD in the file's declaration values and raw at-rule blocks (see
    // renameReferences()). Refused, with nothing changed, when newName is no
    // valid custom property name (see isValidVariableName()); the current
    // name changes nothing. The undo gives every renamed declaration its
    // name back and every rewritten text its old text.
    EditResult renameVariable(const model::DeclarationId &propertyId, const model::RulesetId &rulesetId,
                              const QString &newName);

    // "Duplicate Variable": inserts right after the declaration a copy with
    // a new id, the name followed by "-copy", the same value and no
    // comments; returns its id. The undo removes exactly that copy.
    std::optional<model::DeclarationId> duplicateVariable(const model::DeclarationId &propertyId,
                                                          const model::RulesetId &rulesetId);

    // "Delete Variable": removes the declaration; when it is the workspace's
    // selected variable, that selection is cleared. The undo puts it back
    // (id, texts and comments) at its former index, or last when its
    // ruleset has fewer declarations by then.
    void deleteVariable(const model::DeclarationId &propertyId, const model::RulesetId &rulesetId);

    // "Move Variable": moves declaration source right before declaration
    // before, in whatever ruleset that is; with none (or one that is gone)
    // behind the last declaration of the last ruleset that then holds a
    // custom property (the source's own ruleset when none does). Nothing
    // happens when before is the custom property that already follows
    // source, or source itself, or without an undo manager. The undo puts
    // the declaration back into the ruleset it came from, at the place it
    // left; redo moves it again to where the move put it.
    void moveVariable(const model::DeclarationId &source, const std::optional<model::DeclarationId> &before);

private:
    model::CSSFilePtr m_file;
    QPointer<platform::UndoManager> m_undoManager; // not owned; may be null
    QPointer<workspace::Workspace> m_workspace;    // not owned; may be null
};

} // namespace velorin::variables
