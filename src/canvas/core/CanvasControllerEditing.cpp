/*
 * Runs the inline selector edit, which is open while editingRulesetId is set. Beginning an edit
 * fills the id and text in the view state; commit and cancel act only if the id still matches, and
 * clear it. A new ruleset takes the same path but waits in m_pendingRuleset until a commit names
 * it and inserts it into the file.
 */
#include "CanvasController.h"

#include "CanvasCommandScope.h"
#include "RulesetEdits.h"

#include "model/CSSTextSafety.h"
#include "platform/Text.h"
#include "workspace/Workspace.h"

#include <memory>
#include <utility>

namespace velorin::canvas {

using model::CSSFilePtr;
using model::CSSRuleset;
using model::CSSRulesetPtr;

// Inline editing

void CanvasController::beginRenameRuleset(const model::RulesetId &id)
{
    const CSSRulesetPtr target = ruleset(id);
    if (!target)
        return;
    // The edit moves here; an unnamed ruleset it leaves behind goes.
    if (m_pendingRuleset && m_pendingRuleset != target)
        dropPendingRuleset();
    modifyState([&target](CanvasState &state) {
        state.editingRulesetText = target->selector();
        state.editingRulesetId = target->id();
    });
}

void CanvasController::beginInlineNewRuleset()
{
    const CSSFilePtr file = this->file();
    if (!file)
        return;
    // A refused commit leaves its edit open, and even then no new ruleset is begun.
    if (const std::optional<model::RulesetId> editing = m_state.editingRulesetId; editing && ruleset(*editing)) {
        commitRenameRuleset(*editing);
        return;
    }
    dropPendingRuleset();

    const auto pending = std::make_shared<CSSRuleset>(QString(), QList<model::CSSProperty>());
    const model::RulesetId id = pending->id();
    // Set before the focus moves, so that ruleset() can already find the new id.
    m_pendingRuleset = pending;
    m_pendingFile = file;
    modifyState([&id](CanvasState &state) {
        state.searchFocused = false;
        state.pendingNewRulesetId = id;
    });
    focus(pending);
    m_workspace->setSelectedRulesetIds({id});
    modifyState([&id](CanvasState &state) {
        state.editingRulesetText.clear();
        state.editingRulesetId = id;
        state.scrollToId = id;
    });
}

EditResult CanvasController::commitRenameRuleset(const model::RulesetId &id)
{
    // A repeated commit also ends here, because the first one resets the id.
    if (m_state.editingRulesetId != id)
        return EditResult::Accepted;
    const CSSFilePtr file = this->file();
    const QString text = platform::trimmedSpaces(m_state.editingRulesetText).toString();
    // Refusing comes before any state is written, so the edit stays open with its text as typed.
    if (!text.isEmpty() && model::changesStructureWhenWritten(text, model::TextRole::Selector))
        return EditResult::Refused;

    // Holds off the repair of focus and selection until the whole command is done.
    CommandScope scope(this);
    modifyState([](CanvasState &state) { state.editingRulesetId.reset(); });

    if (m_pendingRuleset && m_pendingRuleset->id() == id) {
        if (text.isEmpty() || !file) {
            dropPendingRuleset();
            return EditResult::Accepted;
        }
        // Emptied before the insertion, so the ruleset is never both pending and in the file. It
        // stays the same object, so the focus and selection naming its id remain valid.
        const CSSRulesetPtr named = std::exchange(m_pendingRuleset, nullptr);
        m_pendingFile.reset();
        modifyState([](CanvasState &state) { state.pendingNewRulesetId.reset(); });
        named->setSelector(text);
        RulesetEdits(file, m_undoManager).insertNewRuleset(named, std::nullopt);
        askForFirstProperty();
        return EditResult::Accepted;
    }

    const CSSRulesetPtr target = ruleset(id);
    // The comparison uses the trimmed text: typing spaces around an unchanged selector closes the
    // edit without an undo step.
    if (!target || !file || text.isEmpty() || text == target->selector())
        return EditResult::Accepted;
    RulesetEdits(file, m_undoManager).renameRuleset(target, text);
    return EditResult::Accepted;
}

void CanvasController::cancelRulesetEdit(const model::RulesetId &id)
{
    if (m_state.editingRulesetId != id)
        return;
    // For a ruleset already in the file this is all a cancel does, since typing has changed only
    // the view state.
    modifyState([](CanvasState &state) { state.editingRulesetId.reset(); });
    if (m_pendingRuleset && m_pendingRuleset->id() == id)
        dropPendingRuleset();
}

} // namespace velorin::canvas
