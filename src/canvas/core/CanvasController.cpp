/*
 * Ties the workspace's file, focus, tab and request flags to the canvas's own state, and derives
 * the lists of rulesets to show. Workspace signals arrive in the methods ending in DidChange(),
 * which act through modifyState() or write back to the workspace. Such a write can re-enter them,
 * so the last values seen are stored before acting on a change. A pending ruleset lives outside
 * the file and is added by hand wherever rulesets are listed or looked up. A change inside the
 * file leads to repairSelection(), at once or when the outermost command ends.
 */
#include "CanvasController.h"

#include "RulesetEdits.h"
#include "RulesetFilter.h"

#include "platform/MainQueue.h"
#include "platform/Text.h"
#include "workspace/Workspace.h"

#include <algorithm>
#include <utility>

namespace velorin::canvas {

using model::CSSFilePtr;
using model::CSSRulesetList;
using model::CSSRulesetPtr;
using workspace::CanvasTab;

namespace {

// How long after a ruleset was added the property panel is asked to begin
// its first declaration, so that the panel shows the new ruleset first.
constexpr int firstPropertyDelayMs = 150;
// How long after the Rulesets tab came back its focused card is scrolled to,
// so that the column has been laid out again first.
constexpr int scrollBackDelayMs = 100;

} // namespace

CanvasController::CanvasController(workspace::Workspace *workspace, platform::UndoManager *undoManager, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_undoManager(undoManager)
{
    Q_ASSERT(m_workspace);
    // The values found at the start count as already seen, so a flag that is up before the canvas
    // exists is not taken for a new request.
    m_lastFocusedId = focusedId();
    m_lastShowNewRulesetSheet = m_workspace->shouldShowNewRulesetSheet();
    m_lastFocusSearch = m_workspace->shouldFocusSearch();
    m_lastDeleteRuleset = m_workspace->shouldDeleteRuleset();
    m_lastTab = m_workspace->canvasTab();

    connect(m_workspace, &workspace::Workspace::selectedFileChanged, this, &CanvasController::selectedFileDidChange);
    connect(m_workspace, &workspace::Workspace::selectedRulesetChanged, this, &CanvasController::focusDidChange);
    connect(m_workspace, &workspace::Workspace::changed, this, &CanvasController::requestsDidChange);
    connect(this, &CanvasController::stateChanged, this, &CanvasController::searchFocusDidChange);
    connect(this, &CanvasController::stateChanged, this, &CanvasController::followOpenInput);
    connect(m_workspace, &workspace::Workspace::selectedFileChanged, this, &CanvasController::followOpenInput);
    // The signal tells of later changes only; a file selected before the controller was made is
    // taken up here.
    selectedFileDidChange();
}

// Keeps m_openInput on the shown file for as long as an inline selector edit or one of the three
// sheets is open. It runs after state changes and after a change of file, since either can end the
// input or move it to another file.
void CanvasController::followOpenInput()
{
    const CSSFilePtr &shown = file();
    const bool open = shown
        && (m_state.editingRulesetId || m_state.showNewRulesetSheet || m_state.showMediaQuerySheet
            || m_state.showNewVariableSheet);
    // A hold already on this file is kept, so the many state changes during one edit do not renew
    // it.
    if (!open)
        m_openInput.release();
    else if (!m_openInput.holds(shown))
        m_openInput = model::InputHold(shown);
}

CanvasController::~CanvasController() = default;

const CSSFilePtr &CanvasController::file() const
{
    return m_workspace->selectedFile();
}

std::optional<model::RulesetId> CanvasController::focusedId() const
{
    if (const CSSRulesetPtr &focused = m_workspace->selectedRuleset())
        return focused->id();
    return std::nullopt;
}

void CanvasController::focus(const CSSRulesetPtr &ruleset)
{
    m_workspace->setSelectedRuleset(ruleset);
}

// Reactions

void CanvasController::searchFocusDidChange()
{
    // stateChanged() comes for any part of the state. The exchange stores the new flag and hands
    // back the old one, so only a real change of focus gets past this line.
    if (m_state.searchFocused == std::exchange(m_lastSearchFocused, m_state.searchFocused))
        return;
    if (!m_state.searchFocused) {
        // Done with filtering: the index's memory goes back.
        if (platform::trimmedSpaces(m_state.searchText).isEmpty())
            m_shownCache.dropSearchIndex();
        return;
    }
    // The filter field took the focus: the search index of a large file is
    // made now, on the next turn, once the field shows its focus, rather
    // than on the first keystroke.
    platform::postToMain(this, [this] {
        // The focus may have left again before this turn came, and the file is read now rather
        // than when the call was posted.
        if (m_state.searchFocused)
            m_shownCache.prepareSearch(file());
    });
}

void CanvasController::selectedFileDidChange()
{
    // The previous file may live on elsewhere; its changes must no longer reach this controller.
    disconnect(m_fileConnection);
    m_fileConnection = {};
    // A copy rather than the reference file() returns, so the file stays the same one throughout
    // even if a handler called below selects another.
    const CSSFilePtr file = this->file();
    if (!file) {
        m_showsFile = false;
        // Done before the state is replaced, because it also takes the pending ruleset out of the
        // workspace's focus and selection, which the reset does not touch.
        dropPendingRuleset();
        m_state = CanvasState();
        Q_EMIT stateChanged();
        return;
    }
    // A pending ruleset is meant for one file only. If that file is gone, lock() gives null, which
    // differs from the new file too, and the ruleset is dropped.
    if (m_pendingRuleset && m_pendingFile.lock() != file)
        dropPendingRuleset();
    m_fileConnection = connect(file.get(), &model::CSSFile::changed, this, &CanvasController::fileDidChange);
    // True only when coming from no file at all; going straight from one file to another keeps the
    // last tab and the requests.
    if (!m_showsFile) {
        m_showsFile = true;
        // The tab the canvas comes up on is no change of tab.
        m_lastTab = m_workspace->canvasTab();
        lowerRaisedRequests();
    }
    repairSelection();
}

void CanvasController::focusDidChange()
{
    const std::optional<model::RulesetId> id = focusedId();
    // Compared by id, so another ruleset object with the same id is no change of focus.
    if (id == m_lastFocusedId)
        return;
    m_lastFocusedId = id;
    if (!file())
        return;

    // A focus set by a path that leaves the multi-selection alone (a new or
    // duplicated ruleset, the code tab) makes it the only selected one.
    if (!id) {
        // An id already in the set leaves the set alone. With A and B selected, moving the focus
        // to B keeps both, while moving it to C leaves only C selected.
        if (!m_workspace->selectedRulesetIds().isEmpty())
            m_workspace->setSelectedRulesetIds({});
    } else if (!m_workspace->selectedRulesetIds().contains(*id)) {
        m_workspace->setSelectedRulesetIds({*id});
    }

    // Focusing another card finishes an inline edit left open; a refused
    // text ends it with the old selector.
    if (const std::optional<model::RulesetId> editing = m_state.editingRulesetId; editing && editing != id) {
        // If the edited ruleset no longer exists there is nothing to rename, and the edit is left
        // for repairSelection() to end.
        if (ruleset(*editing) && commitRenameRuleset(*editing) == EditResult::Refused)
            cancelRulesetEdit(*editing);
    }
}

void CanvasController::lowerRaisedRequests()
{
    // Raised while no file was shown, by no one who still waits for it.
    if (m_workspace->shouldShowNewRulesetSheet())
        m_workspace->setShouldShowNewRulesetSheet(false);
    if (m_workspace->shouldFocusSearch())
        m_workspace->setShouldFocusSearch(false);
    if (m_workspace->shouldDeleteRuleset())
        m_workspace->setShouldDeleteRuleset(false);
}

void CanvasController::requestsDidChange()
{
    // Each flag is read afresh: acting on one lowers it, which comes back
    // here before the next one is looked at.
    const auto rose = [](bool now, bool &last) {
        // Only the step from false to true counts. For the readings false, true, true, false, true
        // this gives a request at the second and the fifth; a flag that stays up does not repeat
        // its request.
        const bool risen = now && !last;
        last = now;
        return risen;
    };
    const bool shown = file() != nullptr;

    if (const CanvasTab tab = m_workspace->canvasTab(); tab != m_lastTab) {
        // Stored before anything reacts, so a nested call finds no change of tab and does not
        // handle the same one twice.
        const CanvasTab previous = std::exchange(m_lastTab, tab);
        if (shown)
            tabDidChange(previous, tab);
        Q_EMIT tabChanged(previous, tab);
    }
    // rose() stands before the test of shown, so the flag's level is recorded without a file too.
    // Otherwise a flag raised earlier would look newly risen once a file appears.
    if (rose(m_workspace->shouldShowNewRulesetSheet(), m_lastShowNewRulesetSheet) && shown) {
        openNewRulesetSheet();
        m_workspace->setShouldShowNewRulesetSheet(false);
    }
    if (rose(m_workspace->shouldFocusSearch(), m_lastFocusSearch) && shown) {
        m_workspace->setShouldFocusSearch(false);
        switch (m_workspace->canvasTab()) {
        case CanvasTab::Variables:
            modifyState([](CanvasState &state) { state.variableSearchFocused = true; });
            break;
        case CanvasTab::Code:
            // The code tab has no filter field here, so the Rulesets tab is brought up first and
            // its field takes the focus.
            m_workspace->setCanvasTab(CanvasTab::Rulesets);
            [[fallthrough]];
        case CanvasTab::Rulesets:
            modifyState([](CanvasState &state) { state.searchFocused = true; });
            break;
        }
    }
    if (rose(m_workspace->shouldDeleteRuleset(), m_lastDeleteRuleset) && shown) {
        m_workspace->setShouldDeleteRuleset(false);
        deleteSelectedRulesets();
    }
}

void CanvasController::tabDidChange(CanvasTab previous, CanvasTab current)
{
    if (current == CanvasTab::Code)
        captureCodeJump(previous);
    if (previous == CanvasTab::Code) {
        // The caret is read while the text view still stands where the user left it, and decides
        // what the tab being entered selects.
        reverseCodeJump(current);
        // Typing steps of the text view must not be undone from another tab;
        // the model's own steps stay.
        m_codeCursorBridge.clearUndoHistory();
    }
    if (current == CanvasTab::Rulesets) {
        if (const std::optional<model::RulesetId> id = focusedId()) {
            // Cleared first, so that the later write is a change even when it
            // names the same card.
            modifyState([](CanvasState &state) { state.scrollToId.reset(); });
            // The id is captured by value: the scroll goes to the card focused when the tab came
            // back, even if the focus has moved during the delay.
            platform::postToMain(this, scrollBackDelayMs, [this, id] {
                if (file())
                    modifyState([&id](CanvasState &state) { state.scrollToId = id; });
            });
        }
    }
}

void CanvasController::showTab(CanvasTab tab)
{
    // Captured before the switch, so the target is in the state when the workspace announces the
    // code tab. tabDidChange() then captures it again from the same tab.
    if (tab == CanvasTab::Code)
        captureCodeJump(m_workspace->canvasTab());
    m_workspace->setCanvasTab(tab);
}

void CanvasController::captureCodeJump(CanvasTab from)
{
    std::optional<model::RulesetId> rulesetId;
    std::optional<model::DeclarationId> propertyId;
    if (from == CanvasTab::Variables) {
        rulesetId = m_workspace->selectedVariableRulesetId();
        propertyId = m_workspace->selectedVariablePropertyId();
    }
    // Coming from a tab other than Variables, both ids are empty, which clears a target left by an
    // earlier jump.
    modifyState([&](CanvasState &state) {
        state.codeJumpRulesetId = rulesetId;
        state.codeJumpPropertyId = propertyId;
    });
}

// Carries the caret's place in the code back to the tab being entered: its ruleset becomes the
// focused card, or its custom property the selected variable. Without a ruleset at the caret the
// selection stays as it was.
void CanvasController::reverseCodeJump(CanvasTab to)
{
    const tabs::CodeCaretPlace place = m_codeCursorBridge.rulesetAndPropAtCursor();
    const CSSFilePtr file = this->file();
    if (!file || !place.rulesetId)
        return;
    const qsizetype index = model::indexOfRuleset(file->rulesets(), *place.rulesetId);
    // The place names its ruleset by id, and the file may no longer hold one with that id.
    if (index < 0)
        return;
    const CSSRulesetPtr ruleset = file->rulesets()[index];
    switch (to) {
    case CanvasTab::Rulesets:
        focus(ruleset);
        break;
    case CanvasTab::Variables: {
        if (!place.propertyId)
            return;
        const QList<model::CSSProperty> &properties = ruleset->properties();
        const auto found =
            std::find_if(properties.cbegin(), properties.cend(),
                         [&place](const model::CSSProperty &property) { return property.id == *place.propertyId; });
        // Only custom properties are listed as variables: with the caret in "--accent: red" the
        // variable is selected, in "color: red" nothing happens.
        if (found == properties.cend() || !found->name.startsWith(u"--"))
            return;
        m_workspace->setSelectedVariableRulesetId(ruleset->id());
        m_workspace->setSelectedVariablePropertyId(found->id);
        modifyState([&found](CanvasState &state) { state.variableScrollToPropertyId = found->id; });
        break;
    }
    case CanvasTab::Code:
        break;
    }
}

void CanvasController::fileDidChange()
{
    // A command passes through states where the selection does not fit the file yet. The flag
    // makes CommandScope repair once at the end, however many changes came in between.
    if (m_commandDepth > 0)
        m_fileChangedInCommand = true;
    else
        repairSelection();
}

// Drops from the focus, the multi-selection and the inline edit whatever the file no longer holds.
// The pending ruleset counts as present throughout, though it is not in the file's list.
void CanvasController::repairSelection()
{
    const CSSFilePtr file = this->file();
    if (!file)
        return;
    const CSSRulesetList &rulesets = file->rulesets();

    // Whether id names a ruleset of the file or the pending one: a few
    // lookups scan the list, more share a table.
    const qsizetype lookups = m_workspace->selectedRulesetIds().size() + (m_state.editingRulesetId ? 1 : 0);
    QSet<model::RulesetId> present;
    if (lookups > 8) {
        present.reserve(rulesets.size());
        for (const CSSRulesetPtr &ruleset : rulesets)
            present.insert(ruleset->id());
    }
    const auto isPresent = [&](const model::RulesetId &id) {
        if (m_pendingRuleset && m_pendingRuleset->id() == id)
            return true;
        return lookups > 8 ? present.contains(id) : model::indexOfRuleset(rulesets, id) >= 0;
    };

    const CSSRulesetPtr focused = m_workspace->selectedRuleset();
    // Clearing the focus comes back through focusDidChange(), which empties the multi-selection,
    // so the selected ids are read only after this.
    if (focused && focused != m_pendingRuleset && !rulesets.contains(focused))
        focus(nullptr);

    const QSet<model::RulesetId> &selected = m_workspace->selectedRulesetIds();
    if (!selected.isEmpty()) {
        QSet<model::RulesetId> kept;
        for (const model::RulesetId &id : selected) {
            if (isPresent(id))
                kept.insert(id);
        }
        // kept is a subset of the selected ids, so equal sizes mean equal sets and the write can
        // be spared. With three selected and one deleted, two are kept and written back.
        if (kept.size() != m_workspace->selectedRulesetIds().size())
            m_workspace->setSelectedRulesetIds(std::move(kept));
    }

    if (m_state.editingRulesetId && !isPresent(*m_state.editingRulesetId))
        modifyState([](CanvasState &state) { state.editingRulesetId.reset(); });
}

void CanvasController::dropPendingRuleset()
{
    // The member is emptied first, so handlers run by the writes below no longer find the ruleset
    // through ruleset(), while the local pointer keeps it alive to the end.
    const CSSRulesetPtr pending = std::exchange(m_pendingRuleset, nullptr);
    m_pendingFile.reset();
    if (!pending)
        return;
    const model::RulesetId id = pending->id();
    modifyState([&id](CanvasState &state) {
        state.pendingNewRulesetId.reset();
        // An inline edit of another ruleset stays open.
        if (state.editingRulesetId == id)
            state.editingRulesetId.reset();
    });
    if (m_workspace->selectedRuleset() == pending)
        focus(nullptr);
    // Still needed after the focus was cleared: the pending ruleset can be among the selected ones
    // without being the focused one.
    if (m_workspace->selectedRulesetIds().contains(id))
        m_workspace->modifySelectedRulesetIds([&id](QSet<model::RulesetId> &ids) { ids.remove(id); });
}

void CanvasController::askForFirstProperty()
{
    // Not cancelled by what happens meanwhile: the panel begins a
    // declaration in whatever ruleset it then shows.
    workspace::Workspace *workspace = m_workspace;
    // Captures the workspace and not this, so the request does not depend on the controller still
    // being there.
    platform::postToMain(workspace, firstPropertyDelayMs, [workspace] { workspace->setShouldAddProperty(true); });
}

// Derived lists

CSSRulesetList CanvasController::visibleRulesets() const
{
    const CSSFilePtr &file = this->file();
    if (!file)
        return {};
    CSSRulesetList visible = canvas::visibleRulesets(file->rulesets());
    // Not part of the file yet, so it is added after the file's own rulesets and shows last.
    if (m_pendingRuleset)
        visible.append(m_pendingRuleset);
    return visible;
}

CSSRulesetList CanvasController::filteredRulesets() const
{
    const CSSFilePtr &file = this->file();
    if (!file)
        return {};
    CSSRulesetList filtered = canvas::filteredRulesets(file->rulesets(), m_state.searchText);
    const QStringView query = platform::trimmedSpaces(m_state.searchText);
    // The file's list cannot contain the pending ruleset, so the filter is applied to it
    // separately; an empty query lets it through.
    if (m_pendingRuleset && (query.isEmpty() || matchesFilter(*m_pendingRuleset, query)))
        filtered.append(m_pendingRuleset);
    return filtered;
}

// Gives the file's filtered rulesets through m_shownCache instead of working them out afresh as
// filteredRulesets() does. The pending one is appended to the local result, so it comes last here
// as well.
DisplayOrder CanvasController::shownRulesets() const
{
    const CSSFilePtr &file = this->file();
    if (!file)
        return {};
    DisplayOrder order = m_shownCache.shown(file, m_state.searchText);
    const QStringView query = platform::trimmedSpaces(m_state.searchText);
    if (m_pendingRuleset && (query.isEmpty() || matchesFilter(*m_pendingRuleset, query)))
        order.list.append(m_pendingRuleset);
    return order;
}

QStringList CanvasController::existingMediaQueries() const
{
    const CSSFilePtr &file = this->file();
    return file ? canvas::existingMediaQueries(file->rulesets()) : QStringList();
}

CSSRulesetPtr CanvasController::ruleset(const model::RulesetId &id) const
{
    // Looked up first, and without needing a file, since the file's list does not have it.
    if (m_pendingRuleset && m_pendingRuleset->id() == id)
        return m_pendingRuleset;
    const CSSFilePtr &file = this->file();
    if (!file)
        return nullptr;
    const qsizetype index = model::indexOfRuleset(file->rulesets(), id);
    return index < 0 ? nullptr : file->rulesets()[index];
}

bool CanvasController::isKeyHandlingActive() const
{
    // While a selector or the filter is being typed, keys belong to that text field; without a
    // focused card they have nothing to act on.
    return m_workspace->canvasTab() == CanvasTab::Rulesets && !m_state.editingRulesetId && !m_state.searchFocused
        && m_workspace->selectedRuleset();
}

// Variables

bool CanvasController::hasVariables() const
{
    // m_variableCommands may be null. The variable methods then do nothing and answer with false,
    // an empty list or Accepted, so callers need no check of their own.
    return m_variableCommands && m_variableCommands->hasVariables();
}

void CanvasController::openNewVariableSheet()
{
    if (m_variableCommands)
        m_variableCommands->openNewVariableSheet();
}

QList<RulesetChoice> CanvasController::newVariableRulesets() const
{
    return m_variableCommands ? m_variableCommands->newVariableRulesets() : QList<RulesetChoice>();
}

EditResult CanvasController::commitNewVariableSheet()
{
    return m_variableCommands ? m_variableCommands->commitNewVariableSheet() : EditResult::Accepted;
}

void CanvasController::cancelNewVariableSheet()
{
    if (m_variableCommands)
        m_variableCommands->cancelNewVariableSheet();
}

EditResult CanvasController::addVariable(const QString &name, const QString &value)
{
    return m_variableCommands ? m_variableCommands->addVariable(name, value) : EditResult::Accepted;
}

} // namespace velorin::canvas
