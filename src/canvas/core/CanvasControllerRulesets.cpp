/*
 * Duplicates, deletes and moves rulesets by handing the change to RulesetEdits with the undo
 * manager, then settles focus, selection and scrolling. The ruleset still waiting for a name is
 * not in the file, so duplication ignores it and both deletions drop it apart from the file edit.
 * Deletions record the shown order before editing, because the card focused next is worked out
 * from the order before and the file after.
 */
#include "CanvasController.h"

#include "CanvasCommandScope.h"
#include "FocusAfterRemoval.h"
#include "RulesetEdits.h"

#include "workspace/Workspace.h"

namespace velorin::canvas {

using model::CSSFilePtr;
using model::CSSRulesetList;
using model::CSSRulesetPtr;

// Duplicating and deleting

void CanvasController::duplicateRuleset(const model::RulesetId &id)
{
    const CSSFilePtr file = this->file();
    // The pending ruleset is not in the file and has no selector to copy.
    if (!file || (m_pendingRuleset && m_pendingRuleset->id() == id))
        return;
    CommandScope scope(this);
    const CSSRulesetPtr copy = RulesetEdits(file, m_undoManager).duplicateRuleset(id);
    if (!copy)
        return;
    focus(copy);
    modifyState([&copy](CanvasState &state) { state.scrollToId = copy->id(); });
}

void CanvasController::deleteRuleset(const model::RulesetId &id)
{
    const CSSFilePtr file = this->file();
    if (!file)
        return;
    if (m_pendingRuleset && m_pendingRuleset->id() == id) {
        dropPendingRuleset();
        return;
    }
    CommandScope scope(this);
    const bool wasFocused = focusedId() == id;
    // Taken before the edit: afterwards the deleted card is gone from the list, and its neighbours
    // could not be found from it.
    const CSSRulesetList shown = shownRulesets().list;
    const std::optional<qsizetype> index = RulesetEdits(file, m_undoManager).deleteRuleset(id);
    if (!index)
        return;
    if (m_workspace->selectedRulesetIds().contains(id))
        m_workspace->modifySelectedRulesetIds([&id](QSet<model::RulesetId> &ids) { ids.remove(id); });
    // Deleting a card that did not have the focus leaves the focus and the rest of the selection
    // alone.
    if (!wasFocused)
        return;
    const CSSRulesetPtr next = focusAfterRemoval(shown, {id}, file->rulesets(), *index, m_pendingRuleset);
    focus(next);
    if (next)
        m_workspace->setSelectedRulesetIds({next->id()});
}

void CanvasController::deleteSelectedRulesets()
{
    const CSSFilePtr file = this->file();
    if (!file)
        return;
    QSet<model::RulesetId> ids = m_workspace->selectedRulesetIds();
    // With nothing selected, the focused ruleset is what gets deleted.
    if (ids.isEmpty()) {
        if (const std::optional<model::RulesetId> focused = focusedId())
            ids.insert(*focused);
    }
    // The pending ruleset goes first, so that the ids left are meant for the file. With the
    // pending one and one other selected, the set shrinks to one id and takes the single path
    // below.
    if (m_pendingRuleset && ids.contains(m_pendingRuleset->id())) {
        ids.remove(m_pendingRuleset->id());
        dropPendingRuleset();
    }
    if (ids.isEmpty())
        return;
    if (ids.size() == 1 && ruleset(*ids.cbegin())) {
        deleteRuleset(*ids.cbegin());
        return;
    }

    CommandScope scope(this);
    const CSSRulesetList shown = shownRulesets().list;
    const std::optional<qsizetype> first = RulesetEdits(file, m_undoManager).deleteRulesets(ids, tr("Delete Rulesets"));
    if (!first)
        return;
    const CSSRulesetPtr next = focusAfterRemoval(shown, ids, file->rulesets(), *first, m_pendingRuleset);
    focus(next);
    // The selection follows the focus, and is emptied when no card is left to take it.
    m_workspace->setSelectedRulesetIds(next ? QSet<model::RulesetId>{next->id()} : QSet<model::RulesetId>());
}

// Moving

void CanvasController::moveRuleset(const model::RulesetId &source, const std::optional<model::RulesetId> &before)
{
    if (const CSSFilePtr file = this->file())
        RulesetEdits(file, m_undoManager).moveRuleset(source, before);
}

void CanvasController::moveSelectedRulesets(const std::optional<model::RulesetId> &before)
{
    if (const CSSFilePtr file = this->file())
        RulesetEdits(file, m_undoManager).moveRulesets(m_workspace->selectedRulesetIds(), before);
}

} // namespace velorin::canvas
