/*
 * Turns clicks, drags, key commands, sheets and inline edits on the canvas into edits of the
 * selected stylesheet. The workspace holds the file, focus, multi-selection, tab and request
 * flags, while m_state holds what belongs to the canvas itself; edits go through RulesetEditor
 * with the undo manager. Writes to the workspace come back as signals, so focusDidChange() and
 * requestsDidChange() run in the middle of other methods, and several orders of calls below depend
 * on that. Changes of the file lead to repairSelection(), held back by CommandScope while a
 * command sets the selection itself. A new ruleset begun inline stays outside the file, as the
 * pending ruleset, until commitRenameRuleset() gives it a selector.
 */
#include "CanvasController.h"

#include "RulesetEditor.h"
#include "RulesetFilter.h"

#include "look/DropSlot.h"
#include "model/CSSTextSafety.h"
#include "model/MediaQueryText.h"

#include "platform/MainQueue.h"
#include "platform/Text.h"
#include "platform/UndoManager.h"
#include "workspace/Workspace.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velorin::canvas {

using model::CSSFilePtr;
using model::CSSRuleset;
using model::CSSRulesetList;
using model::CSSRulesetPtr;
using workspace::CanvasTab;

namespace {

// How long after a ruleset was added the property panel is asked to begin
// its first declaration, so that the panel shows the new ruleset first.
constexpr int firstPropertyDelayMs = 150;
// How long after the nodes tab came back its focused card is scrolled to,
// so that the column has been laid out again first.
constexpr int scrollBackDelayMs = 100;

QString trimmed(const QString &text)
{
    // trimmedSpaces() yields a view into text; the copy made here can outlive it.
    return platform::trimmedSpaces(text).toString();
}

// The ruleset that takes the focus when the one at index is gone: the first
// at or after index that has a card, else the last before it, else none.
CSSRulesetPtr focusAfterRemoval(const CSSRulesetList &rulesets, qsizetype index)
{
    // After a removal the follower has moved up to index itself: with B gone from A B C at index
    // 1, the list is A C and the search starts at C. qMax keeps a negative index from reading
    // before the list.
    for (qsizetype i = qMax<qsizetype>(index, 0); i < rulesets.size(); ++i) {
        if (!rulesets[i]->hasRawBlock())
            return rulesets[i];
    }
    // qMin covers an index past the end, as when the last of four is removed: three are left,
    // index is 3, and the search goes back from 2.
    for (qsizetype i = qMin(index, rulesets.size()) - 1; i >= 0; --i) {
        if (!rulesets[i]->hasRawBlock())
            return rulesets[i];
    }
    return nullptr;
}

// The card that takes the focus when the rulesets removed are gone, from the
// cards shown before (display order, filtered): the first card after the
// first removed one that stays, else the last one before it. Cards not on
// screen, and the pending ruleset, are never chosen: the user would not see
// what a later key press acts on. When no removed ruleset had a card on
// screen, the one in document order that is on screen (see above), if any.
CSSRulesetPtr focusAfterRemoval(const CSSRulesetList &shown, const QSet<RulesetId> &removed,
                                const CSSRulesetList &rulesets, qsizetype index, const CSSRulesetPtr &pending)
{
    // A ruleset about to go, or the pending one, does not qualify as the next focus.
    const auto stays = [&](const CSSRulesetPtr &card) { return card != pending && !removed.contains(card->id()); };
    qsizetype first = -1;
    for (qsizetype i = 0; i < shown.size() && first < 0; ++i) {
        if (removed.contains(shown[i]->id()))
            first = i;
    }
    if (first < 0) {
        // Document order gives one candidate, which counts only if its card is on screen. If it is
        // not, the focus is given up rather than the search continued.
        const CSSRulesetPtr next = focusAfterRemoval(rulesets, index);
        return next && shown.contains(next) && stays(next) ? next : nullptr;
    }
    // With A B C D shown and B and C removed, first is 1: C is skipped as removed and D is taken.
    // With D removed as well, the loop below goes back to A.
    for (qsizetype i = first + 1; i < shown.size(); ++i) {
        if (stays(shown[i]))
            return shown[i];
    }
    for (qsizetype i = first - 1; i >= 0; --i) {
        if (stays(shown[i]))
            return shown[i];
    }
    return nullptr;
}

} // namespace

// Holds off repairSelection() while a command changes the file and sets the
// selection itself, and runs it once when the outermost command ends, if the
// file changed meanwhile.
class CanvasController::CommandScope
{
public:
    explicit CommandScope(CanvasController *controller)
        : m_controller(controller)
    {
        // Commands can nest: when addRuleset() focuses its new ruleset, focusDidChange() may
        // commit an open inline edit, which has a scope of its own. The depth then goes 1, 2, 1,
        // 0.
        ++m_controller->m_commandDepth;
    }
    ~CommandScope()
    {
        // An inner scope stops at the depth test and leaves the flag for the outermost one. The
        // flag is cleared before the repair runs, so a change noted later is not lost.
        if (--m_controller->m_commandDepth == 0 && std::exchange(m_controller->m_fileChangedInCommand, false))
            m_controller->repairSelection();
    }
    // A copy would lower the depth a second time without having raised it.
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

private:
    CanvasController *m_controller;
};

CanvasController::CanvasController(workspace::Workspace *workspace, platform::UndoManager *undoManager, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_undoManager(undoManager)
{
    Q_ASSERT(m_workspace);
    // The last seen values are taken before the signals are connected, so that what already holds
    // at construction does not count as a change.
    m_lastFocusedId = focusedId();
    m_lastShowNewRulesetSheet = m_workspace->shouldShowNewRulesetSheet();
    m_lastFocusSearch = m_workspace->shouldFocusSearch();
    m_lastDeleteRuleset = m_workspace->shouldDeleteRuleset();
    m_lastTab = m_workspace->canvasTab();

    connect(m_workspace, &workspace::Workspace::selectedFileChanged, this, &CanvasController::selectedFileDidChange);
    connect(m_workspace, &workspace::Workspace::selectedRulesetChanged, this, &CanvasController::focusDidChange);
    connect(m_workspace, &workspace::Workspace::changed, this, &CanvasController::requestsDidChange);
    connect(this, &CanvasController::stateChanged, this, &CanvasController::searchFocusDidChange);
    // A file may have been selected before the controller existed; no signal will announce it, so
    // it is taken up here.
    selectedFileDidChange();
}

CanvasController::~CanvasController() = default;

const CSSFilePtr &CanvasController::file() const
{
    // Hands on a reference. Methods that change things copy the pointer first, which keeps the
    // file alive while signals run.
    return m_workspace->selectedFile();
}

std::optional<RulesetId> CanvasController::focusedId() const
{
    if (const CSSRulesetPtr &focused = m_workspace->selectedRuleset())
        return focused->id();
    return std::nullopt;
}

void CanvasController::focus(const CSSRulesetPtr &ruleset)
{
    // The focus lives in the workspace, not in m_state. This write comes back through
    // selectedRulesetChanged to focusDidChange(), which adjusts the multi-selection, so callers
    // that want several rulesets selected must set the ids before they focus.
    m_workspace->setSelectedRuleset(ruleset);
}

// Reactions

void CanvasController::searchFocusDidChange()
{
    // Runs on each stateChanged, whatever part of the state changed; comparing and remembering in
    // one step lets just the real changes of the search focus through.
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
        // The focus may have left the field again before this turn comes, and then no index is
        // needed.
        if (m_state.searchFocused)
            m_shownCache.prepareSearch(file());
    });
}

void CanvasController::selectedFileDidChange()
{
    // The former file must no longer reach fileDidChange(), which would repair the selection
    // against the file now shown.
    disconnect(m_fileConnection);
    m_fileConnection = {};
    const CSSFilePtr file = this->file();
    if (!file) {
        m_showsFile = false;
        // Dropped while m_state still describes it, so that its focus and selection in the
        // workspace go too; resetting the state alone would leave them.
        dropPendingRuleset();
        // The state is replaced as a whole, without modifyState(), hence the signal sent by hand.
        m_state = CanvasState();
        Q_EMIT stateChanged();
        return;
    }
    // The pending ruleset belongs to the file it was begun in and survives only a signal for that
    // same file. If that file is gone, lock() gives null, which differs from file as well.
    if (m_pendingRuleset && m_pendingFile.lock() != file)
        dropPendingRuleset();
    m_fileConnection = connect(file.get(), &model::CSSFile::changed, this, &CanvasController::fileDidChange);
    if (!m_showsFile) {
        m_showsFile = true;
        // The tab the canvas comes up on is no change of tab.
        m_lastTab = m_workspace->canvasTab();
        lowerRaisedRequests();
    }
    // Focus, selected ids and an open edit may still name rulesets of the former file.
    repairSelection();
}

void CanvasController::focusDidChange()
{
    const std::optional<RulesetId> id = focusedId();
    if (id == m_lastFocusedId)
        return;
    // Remembered before the writes below, so that a nested call for the same focus returns at the
    // comparison above.
    m_lastFocusedId = id;
    if (!file())
        return;

    // A focus set by a path that leaves the multi-selection alone (a new or
    // duplicated ruleset, the code tab) makes it the only selected one.
    if (!id) {
        if (!m_workspace->selectedRulesetIds().isEmpty())
            m_workspace->setSelectedRulesetIds({});
    } else if (!m_workspace->selectedRulesetIds().contains(*id)) {
        // A focus within the multi-selection leaves it whole: with A, B and C selected, moving the
        // focus to B keeps all three, while focusing D selects D alone.
        m_workspace->setSelectedRulesetIds({*id});
    }

    // Focusing another card finishes an inline edit left open.
    if (const std::optional<RulesetId> editing = m_state.editingRulesetId; editing && editing != id) {
        // Only a ruleset that can still be found is committed; an edit on a vanished one is closed
        // by repairSelection().
        if (ruleset(*editing))
            commitRenameRuleset(*editing);
    }
}

// Requests are acted on when a flag goes from false to true. A flag left up would hide the next
// request of its kind, since raising it again changes nothing.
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
        // A flag that stays up reports once: false to true gives true, and true to true gives
        // false.
        const bool risen = now && !last;
        last = now;
        return risen;
    };
    const bool shown = file() != nullptr;

    // m_lastTab is updated before anything reacts, so a nested call finds no change left to
    // handle. tabDidChange() runs before tabChanged is sent, which lets listeners see the state
    // already adjusted.
    if (const CanvasTab tab = m_workspace->canvasTab(); tab != m_lastTab) {
        const CanvasTab previous = std::exchange(m_lastTab, tab);
        if (shown)
            tabDidChange(previous, tab);
        Q_EMIT tabChanged(previous, tab);
    }
    // rose() stands before the test for a file so that the last value is brought up to date even
    // when nothing is shown.
    if (rose(m_workspace->shouldShowNewRulesetSheet(), m_lastShowNewRulesetSheet) && shown) {
        openNewRulesetSheet();
        m_workspace->setShouldShowNewRulesetSheet(false);
    }
    if (rose(m_workspace->shouldFocusSearch(), m_lastFocusSearch) && shown) {
        // Lowered before acting, as the tab switch below can bring control back into this method.
        m_workspace->setShouldFocusSearch(false);
        switch (m_workspace->canvasTab()) {
        case CanvasTab::Variables:
            modifyState([](CanvasState &state) { state.variableSearchFocused = true; });
            break;
        case CanvasTab::Code:
            // From the code tab the request goes to the filter field of the nodes tab, so the tab
            // is switched before the focus is asked for.
            m_workspace->setCanvasTab(CanvasTab::Nodes);
            [[fallthrough]];
        case CanvasTab::Nodes:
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
        // Comes before the focused id is read below: returning to the nodes tab may move the focus
        // to the ruleset at the caret, and that is the card to scroll to.
        reverseCodeJump(current);
        // Typing steps of the text view must not be undone from another tab;
        // the model's own steps stay.
        m_codeCursorBridge.clearUndoHistory();
    }
    if (current == CanvasTab::Nodes) {
        if (const std::optional<RulesetId> id = focusedId()) {
            // Cleared first, so that the later write is a change even when it
            // names the same card.
            modifyState([](CanvasState &state) { state.scrollToId.reset(); });
            platform::postToMain(this, scrollBackDelayMs, [this, id] {
                // The file may have been closed during the delay; the fresh state must not then
                // receive an old id.
                if (file())
                    modifyState([&id](CanvasState &state) { state.scrollToId = id; });
            });
        }
    }
}

void CanvasController::showTab(CanvasTab tab)
{
    // The target of the jump is stored before the tab changes, so that whoever reacts to the
    // change finds it in place. tabDidChange() captures it again for switches that do not pass
    // through here.
    if (tab == CanvasTab::Code)
        captureCodeJump(m_workspace->canvasTab());
    m_workspace->setCanvasTab(tab);
}

void CanvasController::captureCodeJump(CanvasTab from)
{
    // Only the variables tab names a target. From any other tab both ids stay empty, which also
    // wipes the target of an earlier jump.
    std::optional<RulesetId> rulesetId;
    std::optional<DeclarationId> propertyId;
    if (from == CanvasTab::Variables) {
        rulesetId = m_workspace->selectedVariableRulesetId();
        propertyId = m_workspace->selectedVariablePropertyId();
    }
    modifyState([&](CanvasState &state) {
        state.codeJumpRulesetId = rulesetId;
        state.codeJumpPropertyId = propertyId;
    });
}

void CanvasController::reverseCodeJump(CanvasTab to)
{
    // The way back from the code tab: the place of the text caret becomes the focus on the nodes
    // tab or the selected variable on the variables tab. A caret outside any ruleset changes
    // nothing.
    const CodeCaretPlace place = m_codeCursorBridge.rulesetAndPropAtCursor();
    const CSSFilePtr file = this->file();
    if (!file || !place.rulesetId)
        return;
    // The id from the caret is looked up in the file again; if the file does not hold it, the jump
    // is given up.
    const qsizetype index = RulesetEditor::indexOf(file->rulesets(), *place.rulesetId);
    if (index < 0)
        return;
    const CSSRulesetPtr ruleset = file->rulesets()[index];
    switch (to) {
    case CanvasTab::Nodes:
        focus(ruleset);
        break;
    case CanvasTab::Variables: {
        if (!place.propertyId)
            return;
        const QList<model::CSSProperty> &properties = ruleset->properties();
        const auto found =
            std::find_if(properties.cbegin(), properties.cend(),
                         [&place](const model::CSSProperty &property) { return property.id == *place.propertyId; });
        // Only custom properties count as variables: with the caret on "--accent" the variable is
        // selected, on "color" the tab keeps its former selection.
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
    // A deletion changes the file while the deleted ruleset still has the focus. A repair at that
    // moment would clear the focus and, through focusDidChange(), the multi-selection, before the
    // command has chosen the next card.
    if (m_commandDepth > 0)
        m_fileChangedInCommand = true;
    else
        repairSelection();
}

void CanvasController::repairSelection()
{
    const CSSFilePtr file = this->file();
    if (!file)
        return;
    const CSSRulesetList &rulesets = file->rulesets();

    // Whether id names a ruleset of the file or the pending one: a few
    // lookups scan the list, more share a table.
    const qsizetype lookups = m_workspace->selectedRulesetIds().size() + (m_state.editingRulesetId ? 1 : 0);
    // Filled only for more than eight lookups: with seven rulesets selected and one being edited
    // each id is searched in the list, with eight selected and one edited the table is built.
    QSet<RulesetId> present;
    if (lookups > 8) {
        present.reserve(rulesets.size());
        for (const CSSRulesetPtr &ruleset : rulesets)
            present.insert(ruleset->id());
    }
    const auto isPresent = [&](const RulesetId &id) {
        // The pending ruleset is not in the file's list, so without this test each repair would
        // take the selection and the edit from it.
        if (m_pendingRuleset && m_pendingRuleset->id() == id)
            return true;
        return lookups > 8 ? present.contains(id) : RulesetEditor::indexOf(rulesets, id) >= 0;
    };

    const CSSRulesetPtr focused = m_workspace->selectedRuleset();
    // Compared as the same object, not by id: a focused ruleset that the file no longer holds
    // loses the focus even if another object carries its id.
    if (focused && focused != m_pendingRuleset && !rulesets.contains(focused))
        focus(nullptr);

    // Read after the focus is settled, because clearing the focus can empty this set through
    // focusDidChange().
    const QSet<RulesetId> &selected = m_workspace->selectedRulesetIds();
    if (!selected.isEmpty()) {
        QSet<RulesetId> kept;
        for (const RulesetId &id : selected) {
            if (isPresent(id))
                kept.insert(id);
        }
        // kept is a subset of the selection, so equal sizes mean equal sets and the write can be
        // spared.
        if (kept.size() != m_workspace->selectedRulesetIds().size())
            m_workspace->setSelectedRulesetIds(std::move(kept));
    }

    // The typed text is abandoned, as there is no ruleset left to rename.
    if (m_state.editingRulesetId && !isPresent(*m_state.editingRulesetId))
        modifyState([](CanvasState &state) { state.editingRulesetId.reset(); });
}

void CanvasController::dropPendingRuleset()
{
    // The members are emptied first, so that calls coming back through the signals below find no
    // pending ruleset and cannot drop it twice.
    const CSSRulesetPtr pending = std::exchange(m_pendingRuleset, nullptr);
    m_pendingFile.reset();
    if (!pending)
        return;
    const RulesetId id = pending->id();
    // The edit is closed before the focus is cleared; otherwise focusDidChange() would see an edit
    // left open on another card than the focused one.
    modifyState([&id](CanvasState &state) {
        state.pendingNewRulesetId.reset();
        if (state.editingRulesetId == id)
            state.editingRulesetId.reset();
    });
    if (m_workspace->selectedRuleset() == pending)
        focus(nullptr);
    // Clearing the focus may already have emptied the selection; this covers a pending ruleset
    // that was selected while another one had the focus.
    if (m_workspace->selectedRulesetIds().contains(id))
        m_workspace->modifySelectedRulesetIds([&id](QSet<RulesetId> &ids) { ids.remove(id); });
}

void CanvasController::askForFirstProperty()
{
    // Not cancelled by what happens meanwhile: the panel begins a
    // declaration in whatever ruleset it then shows.
    workspace::Workspace *workspace = m_workspace;
    // The task is posted on the workspace and captures nothing else, so it does not touch this
    // controller when it runs.
    platform::postToMain(workspace, firstPropertyDelayMs, [workspace] { workspace->setShouldAddProperty(true); });
}

// Derived lists

CSSRulesetList CanvasController::visibleRulesets() const
{
    const CSSFilePtr &file = this->file();
    if (!file)
        return {};
    CSSRulesetList visible = canvas::visibleRulesets(file->rulesets());
    // Not part of the file, the pending ruleset is added by hand and comes last.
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
    // A blank query lets the pending ruleset through untested; otherwise it must match like the
    // others.
    if (m_pendingRuleset && (query.isEmpty() || matchesFilter(*m_pendingRuleset, query)))
        filtered.append(m_pendingRuleset);
    return filtered;
}

DisplayOrder CanvasController::shownRulesets() const
{
    const CSSFilePtr &file = this->file();
    if (!file)
        return {};
    // order is a local value, so the pending ruleset added below does not get into the cache.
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

CSSRulesetPtr CanvasController::ruleset(const RulesetId &id) const
{
    // The pending ruleset can be found by id here although the file does not hold it. Methods that
    // need one from the file search file->rulesets() instead.
    if (m_pendingRuleset && m_pendingRuleset->id() == id)
        return m_pendingRuleset;
    const CSSFilePtr &file = this->file();
    if (!file)
        return nullptr;
    const qsizetype index = RulesetEditor::indexOf(file->rulesets(), id);
    return index < 0 ? nullptr : file->rulesets()[index];
}

bool CanvasController::isKeyHandlingActive() const
{
    // Keys act on cards only while no text is being typed in a rename or in the filter field, and
    // only when there is a focused card to act on.
    return m_workspace->canvasTab() == CanvasTab::Nodes && !m_state.editingRulesetId && !m_state.searchFocused
        && m_workspace->selectedRuleset();
}

// Adding from the sheet

void CanvasController::openNewRulesetSheet()
{
    // What an earlier use of the sheet left behind is cleared, the source included; otherwise the
    // new ruleset would be placed by a ruleset picked for another addition.
    modifyState([](CanvasState &state) {
        state.newSelectorText.clear();
        state.newRulesetMediaQuery.clear();
        state.newRulesetSourceId.reset();
        state.showNewRulesetSheet = true;
    });
}

void CanvasController::beginAddRelatedRuleset(const RulesetId &id)
{
    const CSSRulesetPtr source = ruleset(id);
    if (!source)
        return;
    modifyState([&source](CanvasState &state) {
        const QString selector = trimmed(source->selector());
        // The space at the end lets the user go straight on to a descendant: ".card" is offered as
        // ".card ", and typing "a" makes ".card a". A blank selector offers nothing, not a lone
        // space.
        state.newSelectorText = selector.isEmpty() ? QString() : selector + u' ';
        state.newRulesetMediaQuery = source->mediaQuery().value_or(QString());
        state.newRulesetSourceId = source->id();
        state.showNewRulesetSheet = true;
    });
}

EditResult CanvasController::commitNewRulesetSheet()
{
    // On a refusal the sheet stays open with its text, since addRuleset() returns before it
    // touches the state.
    return addRuleset(m_state.newSelectorText, m_state.newRulesetMediaQuery, m_state.newRulesetSourceId);
}

void CanvasController::cancelNewRulesetSheet()
{
    // Only the sheet is hidden; its texts remain until openNewRulesetSheet() or
    // beginAddRelatedRuleset() fills them anew.
    modifyState([](CanvasState &state) { state.showNewRulesetSheet = false; });
}

EditResult CanvasController::addRuleset(const QString &typedSelector, const QString &typedMediaQuery,
                                        const std::optional<RulesetId> &after)
{
    const CSSFilePtr file = this->file();
    const QString selector = trimmed(typedSelector);
    // With no file or a blank selector there is nothing to add: the sheet closes and the result is
    // Accepted, not Refused.
    if (!file || selector.isEmpty()) {
        cancelNewRulesetSheet();
        return EditResult::Accepted;
    }
    // Normalised before the check, so that the check sees the same text that will be stored.
    const QString mediaQuery = model::normalizeMediaQuery(typedMediaQuery);
    if (model::changesStructureWhenWritten(selector, model::TextRole::Selector)
        || model::changesStructureWhenWritten(mediaQuery, model::TextRole::MediaCondition))
        return EditResult::Refused;

    CommandScope scope(this);
    const auto ruleset = std::make_shared<CSSRuleset>(selector, QList<model::CSSProperty>());
    // Without a condition the optional stays unset instead of holding an empty string.
    if (!mediaQuery.isEmpty())
        ruleset->setMediaQuery(mediaQuery);
    RulesetEditor editor(file, m_undoManager);
    editor.insertNewRuleset(ruleset, RulesetEditor::insertionIndex(file->rulesets(), after, ruleset->mediaQuery()));

    // Follows the insertion, so that the focused ruleset is already in the file. Its id is not yet
    // selected, and focusDidChange() therefore makes it the only selected one.
    focus(ruleset);
    m_workspace->setCanvasTab(CanvasTab::Nodes);
    modifyState([&ruleset](CanvasState &state) {
        state.scrollToId = ruleset->id();
        state.showNewRulesetSheet = false;
        state.newRulesetSourceId.reset();
    });
    askForFirstProperty();
    return EditResult::Accepted;
}

// Inline editing

void CanvasController::beginRenameRuleset(const RulesetId &id)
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
    // Asking for a new ruleset while an edit is open finishes that edit and goes no further; a
    // second request is needed to begin the new one.
    if (const std::optional<RulesetId> editing = m_state.editingRulesetId; editing && ruleset(*editing)) {
        commitRenameRuleset(*editing);
        return;
    }
    dropPendingRuleset();

    const auto pending = std::make_shared<CSSRuleset>(QString(), QList<model::CSSProperty>());
    const RulesetId id = pending->id();
    // Held here and not inserted: the file stays unchanged and no undo step arises until a
    // selector is committed.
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

EditResult CanvasController::commitRenameRuleset(const RulesetId &id)
{
    // A commit can arrive for an edit that is already closed, for instance when the focus change
    // has committed it first. Such a call does nothing.
    if (m_state.editingRulesetId != id)
        return EditResult::Accepted;
    const CSSFilePtr file = this->file();
    const QString text = trimmed(m_state.editingRulesetText);
    // Blank text is not refused: below it drops a pending ruleset and leaves an existing one as it
    // was. A refusal returns before the edit is closed, so the typed text is kept.
    if (!text.isEmpty() && model::changesStructureWhenWritten(text, model::TextRole::Selector))
        return EditResult::Refused;

    CommandScope scope(this);
    // Closed before the file changes, so that a signal leading back here is stopped by the first
    // test.
    modifyState([](CanvasState &state) { state.editingRulesetId.reset(); });

    if (m_pendingRuleset && m_pendingRuleset->id() == id) {
        if (text.isEmpty() || !file) {
            dropPendingRuleset();
            return EditResult::Accepted;
        }
        // Ceases to be pending before it enters the file; otherwise visibleRulesets() could list
        // it twice during the insertion, once from the file and once as the pending one.
        const CSSRulesetPtr named = std::exchange(m_pendingRuleset, nullptr);
        m_pendingFile.reset();
        modifyState([](CanvasState &state) { state.pendingNewRulesetId.reset(); });
        // The selector is set first, so that the file receives the ruleset already named.
        named->setSelector(text);
        RulesetEditor(file, m_undoManager).insertNewRuleset(named, std::nullopt);
        askForFirstProperty();
        return EditResult::Accepted;
    }

    const CSSRulesetPtr target = ruleset(id);
    // An unchanged or blank selector ends the edit without a call to the editor.
    if (!target || !file || text.isEmpty() || text == target->selector())
        return EditResult::Accepted;
    RulesetEditor(file, m_undoManager).renameRuleset(target, text);
    return EditResult::Accepted;
}

void CanvasController::cancelRulesetEdit(const RulesetId &id)
{
    if (m_state.editingRulesetId != id)
        return;
    modifyState([](CanvasState &state) { state.editingRulesetId.reset(); });
    // A ruleset that was never named has no place in the file to go back to, so cancelling its
    // edit discards it.
    if (m_pendingRuleset && m_pendingRuleset->id() == id)
        dropPendingRuleset();
}

// Clicks and drags on cards

namespace {

// How close a second plain click on a card follows the first to rename it.
constexpr auto renameClickInterval = std::chrono::milliseconds(350);

qsizetype positionIn(const CSSRulesetList &shown, const RulesetId &id)
{
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i]->id() == id)
            return i;
    }
    return -1;
}

} // namespace

void CanvasController::clickCard(const RulesetId &id, const CSSRulesetList &shown, Qt::KeyboardModifiers modifiers,
                                 std::chrono::steady_clock::time_point now)
{
    const qsizetype position = positionIn(shown, id);
    if (position < 0 || !file())
        return;
    const CSSRulesetPtr clicked = shown[position];

    if (modifiers.testFlag(Qt::ShiftModifier)) {
        // The focused card is the fixed end of the range. If there is none, or the filter hides
        // it, the click is handled as if Shift were not held.
        const qsizetype anchor = focusedId() ? positionIn(shown, *focusedId()) : -1;
        if (anchor >= 0) {
            // With A B C D E shown and D focused, a Shift click on B selects positions 1 to 3,
            // that is B, C and D, in place of the former selection. The focus stays on D, so the
            // next Shift click measures from there again.
            QSet<RulesetId> range;
            for (qsizetype i = std::min(anchor, position); i <= std::max(anchor, position); ++i)
                range.insert(shown[i]->id());
            m_workspace->setSelectedRulesetIds(std::move(range));
            return;
        }
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        if (m_workspace->selectedRulesetIds().contains(id)) {
            m_workspace->modifySelectedRulesetIds([&id](QSet<RulesetId> &ids) { ids.remove(id); });
            if (focusedId() == id) {
                CSSRulesetPtr next;
                // The focused card was taken out of the selection, so the focus goes to the first
                // card shown that is still selected, or to none.
                for (const CSSRulesetPtr &card : shown) {
                    if (m_workspace->selectedRulesetIds().contains(card->id())) {
                        next = card;
                        break;
                    }
                }
                focus(next);
            }
        } else {
            // The id is added before the focus moves. In the other order focusDidChange() would
            // not find the card in the selection and would reduce the selection to it alone.
            m_workspace->modifySelectedRulesetIds([&id](QSet<RulesetId> &ids) { ids.insert(id); });
            focus(clicked);
        }
        return;
    }

    // The edit opens before the focus moves, so that the focus change finds
    // it on this card and commits nothing.
    if (m_state.lastTapTime && now - *m_state.lastTapTime < renameClickInterval && m_state.lastTapRulesetId == id)
        beginRenameRuleset(id);
    m_workspace->setSelectedRulesetIds({id});
    focus(clicked);
    // Only clicks that get this far count towards a rename, not those handled above with Shift or
    // Ctrl. Plain clicks on one card at 0 and 200 ms open the edit; at 0 and 400 ms they merely
    // select twice.
    modifyState([&](CanvasState &state) {
        state.lastTapTime = now;
        state.lastTapRulesetId = id;
        state.searchFocused = false;
    });
}

void CanvasController::selectCard(const RulesetId &id)
{
    const CSSRulesetPtr target = ruleset(id);
    if (!target || !file())
        return;
    m_workspace->setSelectedRulesetIds({id});
    focus(target);
}

void CanvasController::renameFromCardMenu(const RulesetId &id)
{
    const CSSRulesetPtr target = ruleset(id);
    if (!target)
        return;
    // As in clickCard(), the edit opens before the focus moves, so that focusDidChange() finds it
    // on the focused card and leaves it open.
    beginRenameRuleset(id);
    focus(target);
}

QSet<RulesetId> CanvasController::draggedIds(const RulesetId &id) const
{
    const QSet<RulesetId> &selected = m_workspace->selectedRulesetIds();
    // A drag takes the whole multi-selection only if it starts on one of its cards: with A and B
    // selected, dragging A moves both, dragging C moves C alone.
    return selected.size() > 1 && selected.contains(id) ? selected : QSet<RulesetId>{id};
}

std::optional<DropPlace> CanvasController::dropPlace(const RulesetId &id, const DisplayOrder &shown, qsizetype slot)
{
    // Answers are kept per slot, the empty ones too, so an unreachable gap is not worked out again
    // on each move of the pointer. They hold for one drag only: the key names neither the card nor
    // the order shown.
    const auto known = m_dropPlaces.constFind(slot);
    if (known != m_dropPlaces.cend())
        return *known;
    const CSSFilePtr file = this->file();
    std::optional<DropPlace> place;
    if (file)
        place = placeForDrop(file->rulesets(), shown, draggedIds(id), slot);
    m_dropPlaces.insert(slot, place);
    return place;
}

void CanvasController::dragCard(const RulesetId &id, const DisplayOrder &shown, double dy)
{
    if (!m_state.searchText.isEmpty())
        return;
    // The first move claims the drag for its card; moves reported for other cards are ignored
    // until endCardDrag() releases it.
    const bool claims = !m_state.draggingRulesetId;
    if (!claims && m_state.draggingRulesetId != id)
        return;
    // Answers from an earlier drag would refer to other cards or another order.
    if (claims)
        m_dropPlaces.clear();
    const qsizetype position = positionIn(shown.list, id);
    // If the dragged card is no longer shown, the slot found last stays.
    std::optional<qsizetype> slot = m_state.dropTargetIndex;
    if (position >= 0) {
        // The gap nearest to where the pointer points that the drop can
        // reach; the card's own gap always can (nothing moves).
        const qsizetype count = shown.list.size();
        const double target = look::dropTarget(position, dy, cardDropPitch, count);
        slot = position;
        // Gaps are tried outwards from the target, nearest first. With five cards and a target of
        // 2.3 the order is 2, 3, 1, 4, 0, 5; slot 5 lies after the last card. The walk ends at the
        // first reachable gap or at the card's own.
        qsizetype below = qsizetype(std::floor(target));
        qsizetype above = below + 1;
        while (below >= 0 || above <= count) {
            // Ties go to the gap further down, as rounding halves away
            // from zero does.
            const bool takeAbove = above <= count && (below < 0 || double(above) - target <= target - double(below));
            const qsizetype candidate = takeAbove ? above++ : below--;
            if (candidate == position)
                break;
            if (dropPlace(id, shown, candidate)) {
                slot = candidate;
                break;
            }
        }
    }
    // Many pointer moves end at the same gap and need no stateChanged. The claiming move passes
    // even so, because it must record the dragged card.
    if (!claims && slot == m_state.dropTargetIndex)
        return;
    modifyState([&](CanvasState &state) {
        state.draggingRulesetId = id;
        state.dropTargetIndex = slot;
    });
}

void CanvasController::endCardDrag(const RulesetId &id, const DisplayOrder &shown)
{
    if (const std::optional<qsizetype> slot = m_state.dropTargetIndex; slot && m_state.draggingRulesetId == id) {
        // Usually answered from what dragCard() stored, so the drop goes where the marked gap
        // promised.
        const std::optional<DropPlace> place = dropPlace(id, shown, *slot);
        // A drop that would leave the order as it is does not reach the editor.
        if (const CSSFilePtr file = this->file(); file && place && place->changes) {
            // The place can name several rulesets even when a single card was dragged. The move
            // then covers them all but is named after the one card the user took.
            if (place->ids.size() > 1)
                RulesetEditor(file, m_undoManager)
                    .moveRulesets(place->ids, place->before,
                                  draggedIds(id).size() == 1 ? RulesetEditor::MoveName::Ruleset
                                                             : RulesetEditor::MoveName::Rulesets);
            else
                moveRuleset(id, place->before);
        }
    }
    // Emptied whether or not anything moved, since the file, and with it the places, may now be
    // different.
    m_dropPlaces.clear();
    if (m_state.draggingRulesetId || m_state.dropTargetIndex) {
        modifyState([](CanvasState &state) {
            state.draggingRulesetId.reset();
            state.dropTargetIndex.reset();
        });
    }
}

// Duplicating and deleting

void CanvasController::duplicateRuleset(const RulesetId &id)
{
    const CSSFilePtr file = this->file();
    // The pending ruleset is not in the file and has no selector to copy.
    if (!file || (m_pendingRuleset && m_pendingRuleset->id() == id))
        return;
    CommandScope scope(this);
    const CSSRulesetPtr copy = RulesetEditor(file, m_undoManager).duplicateRuleset(id);
    if (!copy)
        return;
    // The copy's id is not selected yet, so focusDidChange() makes it the only selected one.
    focus(copy);
    modifyState([&copy](CanvasState &state) { state.scrollToId = copy->id(); });
}

void CanvasController::deleteRuleset(const RulesetId &id)
{
    const CSSFilePtr file = this->file();
    if (!file)
        return;
    if (m_pendingRuleset && m_pendingRuleset->id() == id) {
        // The file does not hold it, so dropping it is enough and no undo step is made.
        dropPendingRuleset();
        return;
    }
    CommandScope scope(this);
    // This and the order of the cards are read before the deletion; afterwards the removed card's
    // neighbours could no longer be told.
    const bool wasFocused = focusedId() == id;
    const CSSRulesetList shown = shownRulesets().list;
    const std::optional<qsizetype> index = RulesetEditor(file, m_undoManager).deleteRuleset(id);
    if (!index)
        return;
    if (m_workspace->selectedRulesetIds().contains(id))
        m_workspace->modifySelectedRulesetIds([&id](QSet<RulesetId> &ids) { ids.remove(id); });
    // Deleting a card that is not focused leaves the focus and the rest of the selection alone.
    if (!wasFocused)
        return;
    // index is where the ruleset stood in the file; it is used only if its card was not on screen.
    const CSSRulesetPtr next = focusAfterRemoval(shown, {id}, file->rulesets(), *index, m_pendingRuleset);
    focus(next);
    // The selection shrinks to the new focus, even if other cards were selected with the deleted
    // one.
    if (next)
        m_workspace->setSelectedRulesetIds({next->id()});
}

void CanvasController::deleteSelectedRulesets()
{
    const CSSFilePtr file = this->file();
    if (!file)
        return;
    // A copy, because dropping the pending ruleset below changes the workspace's own set.
    QSet<RulesetId> ids = m_workspace->selectedRulesetIds();
    if (ids.isEmpty()) {
        if (const std::optional<RulesetId> focused = focusedId())
            ids.insert(*focused);
    }
    // The pending ruleset is taken out first, as the editor works on the file's rulesets. If it
    // was the only one selected, nothing is left to delete.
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
    // Taken before the deletion, to tell which cards followed the removed ones.
    const CSSRulesetList shown = shownRulesets().list;
    const std::optional<qsizetype> first =
        RulesetEditor(file, m_undoManager).deleteRulesets(ids, tr("Delete Rulesets"));
    if (!first)
        return;
    const CSSRulesetPtr next = focusAfterRemoval(shown, ids, file->rulesets(), *first, m_pendingRuleset);
    focus(next);
    // Without a next card the selection is emptied together with the focus.
    m_workspace->setSelectedRulesetIds(next ? QSet<RulesetId>{next->id()} : QSet<RulesetId>());
}

// Moving

void CanvasController::moveRuleset(const RulesetId &source, const std::optional<RulesetId> &before)
{
    // No CommandScope is needed here: a move sets no selection of its own that a repair could
    // disturb.
    if (const CSSFilePtr file = this->file())
        RulesetEditor(file, m_undoManager).moveRuleset(source, before);
}

void CanvasController::moveSelectedRulesets(const std::optional<RulesetId> &before)
{
    if (const CSSFilePtr file = this->file())
        RulesetEditor(file, m_undoManager).moveRulesets(m_workspace->selectedRulesetIds(), before);
}

// Media queries

void CanvasController::promptMediaQuery(const RulesetId &id)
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

bool CanvasController::isMediaQuerySheetEditing() const
{
    // Tells whether the sheet changes an existing condition or adds a first one. A missing target
    // and an empty condition both count as adding.
    const CSSFilePtr &file = this->file();
    if (!file || !m_state.mediaQueryTargetId)
        return false;
    const qsizetype index = RulesetEditor::indexOf(file->rulesets(), *m_state.mediaQueryTargetId);
    if (index < 0)
        return false;
    const std::optional<QString> &media = file->rulesets()[index]->mediaQuery();
    return media && !media->isEmpty();
}

EditResult CanvasController::commitMediaQuerySheet()
{
    const CSSFilePtr file = this->file();
    // The target is looked up again by id, as it may have left the file while the sheet was open.
    // Then nothing is changed and the sheet simply closes.
    const qsizetype index =
        file && m_state.mediaQueryTargetId ? RulesetEditor::indexOf(file->rulesets(), *m_state.mediaQueryTargetId) : -1;
    if (index >= 0) {
        const RulesetId id = *m_state.mediaQueryTargetId;
        const QString text = trimmed(m_state.mediaQueryText);
        // Clearing the text is how a condition is removed through the sheet. New text that is
        // refused returns early and keeps the sheet open.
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

EditResult CanvasController::setMediaQuery(const QString &mediaQuery, const RulesetId &id)
{
    // The text is checked and stored as given; commitMediaQuerySheet() normalises it beforehand,
    // and other callers must do so themselves if they need it.
    if (model::changesStructureWhenWritten(mediaQuery, model::TextRole::MediaCondition))
        return EditResult::Refused;
    const CSSFilePtr file = this->file();
    const qsizetype index = file ? RulesetEditor::indexOf(file->rulesets(), id) : -1;
    if (index >= 0)
        RulesetEditor(file, m_undoManager).setMediaQuery(file->rulesets()[index], mediaQuery);
    return EditResult::Accepted;
}

void CanvasController::removeMediaQuery(const RulesetId &id)
{
    const CSSFilePtr file = this->file();
    const qsizetype index = file ? RulesetEditor::indexOf(file->rulesets(), id) : -1;
    if (index >= 0)
        RulesetEditor(file, m_undoManager).removeMediaQuery(file->rulesets()[index]);
}

// Variables

bool CanvasController::hasVariables() const
{
    // m_variableCommands may be null. The methods for variables then do nothing and answer with
    // false, an empty list or Accepted.
    return m_variableCommands && m_variableCommands->hasVariables();
}

void CanvasController::openNewVariableSheet()
{
    if (m_variableCommands)
        m_variableCommands->openNewVariableSheet();
}

QStringList CanvasController::newVariableRulesetSelectors() const
{
    return m_variableCommands ? m_variableCommands->newVariableRulesetSelectors() : QStringList();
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
