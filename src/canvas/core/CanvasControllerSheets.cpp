/*
 * Runs the sheets for adding a ruleset and for editing a media query. Opening a sheet fills its
 * fields in CanvasState, committing reads them back, and cancelling only hides it. Text is tested
 * for changing the structure of the written file before any edit, and a Refused result leaves the
 * sheet open with what was typed. The media query's target is kept by id and looked up again on
 * commit, so the sheet simply closes when that ruleset has left the file.
 */
#include "CanvasController.h"

#include "CanvasCommandScope.h"
#include "RulesetEdits.h"

#include "model/CSSTextSafety.h"
#include "model/MediaQueryText.h"
#include "platform/Text.h"
#include "workspace/Workspace.h"

#include <memory>

namespace velorin::canvas {

using model::CSSFilePtr;
using model::CSSRuleset;
using model::CSSRulesetPtr;
using workspace::CanvasTab;

// Adding from the sheet

void CanvasController::openNewRulesetSheet()
{
    modifyState([](CanvasState &state) {
        state.newSelectorText.clear();
        state.newRulesetMediaQuery.clear();
        state.newRulesetSourceId.reset();
        state.showNewRulesetSheet = true;
    });
}

// Starts the sheet from an existing ruleset: its media query is copied, and its selector gets a
// trailing space so that typing goes on as a descendant. From ".card" the field holds ".card ",
// and typing "a" makes ".card a".
void CanvasController::beginAddRelatedRuleset(const model::RulesetId &id)
{
    const CSSRulesetPtr source = ruleset(id);
    if (!source)
        return;
    modifyState([&source](CanvasState &state) {
        const QString selector = platform::trimmedSpaces(source->selector()).toString();
        state.newSelectorText = selector.isEmpty() ? QString() : selector + u' ';
        state.newRulesetMediaQuery = source->mediaQuery().value_or(QString());
        state.newRulesetSourceId = source->id();
        state.showNewRulesetSheet = true;
    });
}

EditResult CanvasController::commitNewRulesetSheet()
{
    return addRuleset(m_state.newSelectorText, m_state.newRulesetMediaQuery, m_state.newRulesetSourceId);
}

void CanvasController::cancelNewRulesetSheet()
{
    // The typed text and source id stay behind in the state, which does no harm because both ways
    // of opening the sheet set all three fields afresh.
    modifyState([](CanvasState &state) { state.showNewRulesetSheet = false; });
}

EditResult CanvasController::addRuleset(const QString &typedSelector, const QString &typedMediaQuery,
                                        const std::optional<model::RulesetId> &after)
{
    const CSSFilePtr file = this->file();
    const QString selector = platform::trimmedSpaces(typedSelector).toString();
    // A blank selector, such as one of spaces only, counts as cancelling: the sheet closes and the
    // result is Accepted although nothing was added.
    if (!file || selector.isEmpty()) {
        cancelNewRulesetSheet();
        return EditResult::Accepted;
    }
    const QString mediaQuery = model::normalizeMediaQuery(typedMediaQuery);
    // Both texts are tested before the command scope opens, so a refusal leaves file, focus and
    // sheet as they were.
    if (model::changesStructureWhenWritten(selector, model::TextRole::Selector)
        || model::changesStructureWhenWritten(mediaQuery, model::TextRole::MediaCondition))
        return EditResult::Refused;

    CommandScope scope(this);
    const auto ruleset = std::make_shared<CSSRuleset>(selector, QList<model::CSSProperty>());
    if (!mediaQuery.isEmpty())
        ruleset->setMediaQuery(mediaQuery);
    RulesetEdits edits(file, m_undoManager);
    // The index is worked out on the list as it stands before the insertion, from the source
    // ruleset and the new one's media query.
    edits.insertNewRuleset(ruleset, RulesetEdits::insertionIndex(file->rulesets(), after, ruleset->mediaQuery()));

    focus(ruleset);
    m_workspace->setCanvasTab(CanvasTab::Rulesets);
    modifyState([&ruleset](CanvasState &state) {
        state.scrollToId = ruleset->id();
        state.showNewRulesetSheet = false;
        // The source id is used up here, so it cannot place a later ruleset.
        state.newRulesetSourceId.reset();
    });
    askForFirstProperty();
    return EditResult::Accepted;
}

// Media queries

void CanvasController::promptMediaQuery(const model::RulesetId &id)
{
    const CSSRulesetPtr target = ruleset(id);
    if (!target)
        return;
    modifyState([&target](CanvasState &state) {
        state.mediaQueryTargetId = target->id();
        state.mediaQueryText = target->mediaQuery().value_or(QString());
        state.showMediaQuerySheet = true;
    });
}

// True only when the target is in the file and has a media query that is not empty; a stored empty
// string counts as having none.
bool CanvasController::isMediaQuerySheetEditing() const
{
    const CSSFilePtr &file = this->file();
    if (!file || !m_state.mediaQueryTargetId)
        return false;
    const qsizetype index = model::indexOfRuleset(file->rulesets(), *m_state.mediaQueryTargetId);
    if (index < 0)
        return false;
    const std::optional<QString> &media = file->rulesets()[index]->mediaQuery();
    return media && !media->isEmpty();
}

EditResult CanvasController::commitMediaQuerySheet()
{
    const CSSFilePtr file = this->file();
    // No file, no target and a target no longer in the file all give -1, which skips the edit and
    // closes the sheet.
    const qsizetype index =
        file && m_state.mediaQueryTargetId ? model::indexOfRuleset(file->rulesets(), *m_state.mediaQueryTargetId) : -1;
    if (index >= 0) {
        const model::RulesetId id = *m_state.mediaQueryTargetId;
        const QString text = platform::trimmedSpaces(m_state.mediaQueryText).toString();
        // Clearing the field removes the media query: "   " trims to nothing and takes this
        // branch. Only the other branch can be refused, and it returns before the sheet is hidden.
        if (text.isEmpty())
            removeMediaQuery(id);
        else if (setMediaQuery(model::normalizeMediaQuery(text), id) == EditResult::Refused)
            return EditResult::Refused;
    }
    cancelMediaQuerySheet();
    return EditResult::Accepted;
}

void CanvasController::cancelMediaQuerySheet()
{
    modifyState([](CanvasState &state) { state.showMediaQuerySheet = false; });
}

// Passes the text on as given, so callers normalize it first. The text is tested before the
// lookup: bad text is Refused even for an unknown id, while good text for an unknown id is
// Accepted and changes nothing.
EditResult CanvasController::setMediaQuery(const QString &mediaQuery, const model::RulesetId &id)
{
    if (model::changesStructureWhenWritten(mediaQuery, model::TextRole::MediaCondition))
        return EditResult::Refused;
    const CSSFilePtr file = this->file();
    const qsizetype index = file ? model::indexOfRuleset(file->rulesets(), id) : -1;
    if (index >= 0)
        RulesetEdits(file, m_undoManager).setMediaQuery(file->rulesets()[index], mediaQuery);
    return EditResult::Accepted;
}

void CanvasController::removeMediaQuery(const model::RulesetId &id)
{
    const CSSFilePtr file = this->file();
    const qsizetype index = file ? model::indexOfRuleset(file->rulesets(), id) : -1;
    if (index >= 0)
        RulesetEdits(file, m_undoManager).removeMediaQuery(file->rulesets()[index]);
}

} // namespace velorin::canvas
