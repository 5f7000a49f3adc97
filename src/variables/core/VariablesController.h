#pragma once

#include "VariableEntry.h"
#include "VariableList.h"

#include "canvas/CanvasController.h"
#include "canvas/EditResult.h"
#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"
#include "canvas/VariableCommands.h"
#include "model/CSSFile.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velorin::platform {
class UndoManager;
}

namespace velorin::workspace {
class Workspace;
}

namespace velorin::variables {

using canvas::EditResult;

// The variables tab without its pixels: "Add Variable" and its sheet, the
// tab's collapsed groups and filter, and the list's rename and drag state,
// with every variable edit going through a VariableEdits (one undo step
// each). The tab's views show this state and forward input here. Main
// thread only.
//
// One per window, next to the canvas controller, whose file, workspace,
// undo manager and view state (CanvasState) it works on. It attaches itself
// as the canvas's variable commands, and answers the workspace's request to
// add a variable: when the request rises while a file is shown, it lowers
// it, shows the variables tab and opens the new-variable sheet; a request
// found raised when a file comes into view is lowered without acting.
//
// The list's state (rename, drag) belongs to one list: a new list starts it
// afresh with resetListState().
class VariablesController : public QObject, public canvas::VariableCommands
{
    Q_OBJECT

public:
    // canvas: not owned. Once it is gone the controller no longer reacts to
    // the workspace; nothing else may be called then.
    explicit VariablesController(canvas::CanvasController *canvas, QObject *parent = nullptr);
    ~VariablesController() override;

    canvas::CanvasController *canvas() const { return m_canvas; }
    workspace::Workspace *workspace() const;
    platform::UndoManager *undoManager() const;
    // The canvas's file, or null.
    const model::CSSFilePtr &file() const;
    const canvas::CanvasState &state() const;

    // Whether the canvas's file declares any custom property.
    bool hasVariables() const override;

    // The new-variable sheet: opened with the name "--", an empty value and
    // the first ruleset's selector (":root" in a file without rulesets).
    void openNewVariableSheet() override;
    // The selectors the sheet offers: every ruleset's, in document order.
    QList<canvas::RulesetChoice> newVariableRulesets() const override;
    EditResult commitNewVariableSheet() override;
    void cancelNewVariableSheet() override;
    // "Add Variable": the trimmed name ("--" put in front) and value go into
    // the ruleset of the sheet's selector (":root" when blank; created at
    // the end of the file when missing); selects and scrolls to the variable,
    // expands its group and closes the sheet. A name of two characters or
    // fewer, or a blank value, only closes the sheet. Refused, with nothing
    // changed and the sheet open, when a text would change the stylesheet's
    // structure.
    EditResult addVariable(const QString &name, const QString &value) override;

    // The lists the tab shows now: the file's custom properties with the
    // tab's filter and collapsed groups (see deriveVariableLists()); and the
    // filter text trimmed of spaces and tabs, which the rows highlight.
    VariableLists lists() const;
    // The same lists, derived a part at a time (see VariableListDerivation).
    VariableListDerivation listDerivation() const;
    QString searchQuery() const;
    // The variable the tab is asked to scroll to, if any; the request is
    // cleared (taken) when there is one.
    std::optional<model::DeclarationId> takeScrollRequest();

    // Selecting a variable writes the workspace's selected variable and its
    // ruleset, nothing else.
    void selectVariable(const VariableEntry &entry);

    // Groups: a tap on a header collapses or expands its group; the set is
    // kept in the canvas state, so that it survives leaving the tab.
    bool isCollapsed(const model::RulesetId &id) const;
    // Returns whether the group is now collapsed.
    bool toggleGroup(const model::RulesetId &id);
    // Whether the tab's filter text is blank (spaces and tabs only).
    bool isSearchBlank() const;

    // Forgets the list's rename and drag state.
    void resetListState();

    // The edits of a row. Each names the file the row was made for and goes
    // there, also when another file has been selected since; once that file
    // is gone the edit changes nothing and counts as done (true). Ids are
    // looked up again in the file.
    using WeakFile = std::weak_ptr<model::CSSFile>;
    // "Edit Variable"; false when refused (the field stays open).
    bool changeValue(const WeakFile &file, const model::DeclarationId &id, const model::RulesetId &rulesetId,
                     const QString &value);
    void duplicateVariable(const WeakFile &file, const model::DeclarationId &id, const model::RulesetId &rulesetId);
    void deleteVariable(const WeakFile &file, const model::DeclarationId &id, const model::RulesetId &rulesetId);

    // Renaming: at most one variable's name field is open.
    const std::optional<model::DeclarationId> &renamingId() const { return m_renamingId; }
    // Opens the rename on id; returns the variable whose rename it takes
    // over, which closes without committing, if any.
    std::optional<model::DeclarationId> beginRename(const model::DeclarationId &id);
    // "Rename Variable" with the typed name: false, with the rename still
    // open, when refused; else the rename closes.
    bool commitRename(const WeakFile &file, const model::DeclarationId &id, const model::RulesetId &rulesetId,
                      const QString &name);
    // Closes the rename on id; a rename open elsewhere stays.
    void endRename(const model::DeclarationId &id);

    // Dragging a row at flatIndex dy pixels down among count shown
    // variables, rows rowPitch pixels apart (the view's pitch): the first
    // variable dragged claims the drag, and the drop slot follows the
    // pointer at one slot per row (see look::dropSlot()). Nothing happens,
    // and false comes back, while the filter text is not blank.
    bool dragVariable(const model::DeclarationId &id, qsizetype flatIndex, double dy, double rowPitch, qsizetype count);
    const std::optional<model::DeclarationId> &draggingId() const { return m_draggingId; }
    const std::optional<qsizetype> &dropTargetIndex() const { return m_dropTargetIndex; }
    // Releasing the drag over shown (the shown variables, as dragged over):
    // "Move Variable" before the variable in the drop slot, or behind the
    // last one for the slot after it. The drag state is cleared in every
    // case.
    void endDrag(const QList<VariableEntry> &shown);
    // After the list changed to show shown: a rename on a variable no
    // longer shown closes, and a drag whose slot is gone ends without a
    // move.
    void listChanged(const QList<VariableEntry> &shown);

private:
    void selectedFileDidChange();
    void requestsDidChange();

    QPointer<canvas::CanvasController> m_canvas; // not owned

    bool m_showsFile = false;
    // The request flag as last seen, to act on its rise only.
    bool m_lastAddVariable = false;

    std::optional<model::DeclarationId> m_renamingId;
    std::optional<model::DeclarationId> m_draggingId;
    std::optional<qsizetype> m_dropTargetIndex;
};

} // namespace velorin::variables
