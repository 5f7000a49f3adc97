/*
 * Turns the variables tab's input into changes of the canvas's shared view state, the workspace's
 * selection and the file. The state is split: search text, collapsed groups, the new-variable
 * sheet and the scroll request sit in CanvasState and change through modifyState(), while the open
 * rename and the running drag are members here. Workspace signals arrive at two private slots that
 * act on transitions, so each remembers what it saw last. Adding a variable goes to RulesetEdits;
 * row edits go to VariableEdits through editsFor(), which gives nothing once the file is gone. A
 * drag needs dragVariable() before endDrag(), with listChanged() in between whenever the shown
 * rows change.
 */
#include "VariablesController.h"

#include "VariableEdits.h"
#include "VariableList.h"

#include "canvas/CanvasController.h"
#include "canvas/CanvasState.h"
#include "canvas/RulesetEdits.h"
#include "canvas/RulesetFilter.h"
#include "look/DropSlot.h"
#include "model/CSSTextSafety.h"
#include "platform/Text.h"
#include "workspace/Workspace.h"

#include <algorithm>
#include <utility>

namespace velorin::variables {

using canvas::CanvasState;
using model::CSSFilePtr;
using model::CSSRulesetPtr;
using model::DeclarationId;
using model::RulesetId;

namespace {

QString trimmed(const QString &text)
{
    return platform::trimmedSpaces(text).toString();
}

} // namespace

VariablesController::VariablesController(canvas::CanvasController *canvas, QObject *parent)
    : QObject(parent)
    , m_canvas(canvas)
{
    Q_ASSERT(canvas);
    workspace::Workspace *workspace = canvas->workspace();
    // Read before the signals are connected, so that a flag already up is not taken for a rise at
    // the next change.
    m_lastAddVariable = workspace->shouldAddVariable();
    canvas->setVariableCommands(this);
    connect(workspace, &workspace::Workspace::selectedFileChanged, this, &VariablesController::selectedFileDidChange);
    connect(workspace, &workspace::Workspace::changed, this, &VariablesController::requestsDidChange);
    // A file may be selected already, and no signal will tell of it. As m_showsFile starts false,
    // this also lowers a request raised before the controller existed.
    selectedFileDidChange();
}

VariablesController::~VariablesController()
{
    // The canvas may have gone first, or another object may have taken over as its commands; that
    // one must stay attached.
    if (m_canvas && m_canvas->variableCommands() == this)
        m_canvas->setVariableCommands(nullptr);
}

workspace::Workspace *VariablesController::workspace() const
{
    return m_canvas->workspace();
}

platform::UndoManager *VariablesController::undoManager() const
{
    return m_canvas->undoManager();
}

const CSSFilePtr &VariablesController::file() const
{
    return m_canvas->file();
}

const CanvasState &VariablesController::state() const
{
    return m_canvas->state();
}

// Reactions

void VariablesController::selectedFileDidChange()
{
    // The workspace can still signal after the canvas is gone, and file() and workspace() both go
    // through m_canvas without a check.
    if (!m_canvas)
        return;
    const bool shows = file() != nullptr;
    // True only on the step from no file to a file; switching between two files leaves the request
    // alone.
    if (shows && !std::exchange(m_showsFile, true)) {
        // Raised while no file was shown, by no one who still waits for it.
        if (workspace()->shouldAddVariable())
            workspace()->setShouldAddVariable(false);
    }
    // Needed for the step to no file, where the exchange above was skipped by the short circuit.
    m_showsFile = shows;
}

void VariablesController::requestsDidChange()
{
    if (!m_canvas)
        return;
    const bool now = workspace()->shouldAddVariable();
    const bool risen = now && !m_lastAddVariable;
    // Stored before any return and before the flag is lowered: if lowering it signals at once, the
    // nested call finds no rise and stores false, ready for the next request.
    m_lastAddVariable = now;
    if (!risen || !file())
        return;
    workspace()->setShouldAddVariable(false);
    workspace()->setCanvasTab(workspace::CanvasTab::Variables);
    openNewVariableSheet();
}

// Adding

bool VariablesController::hasVariables() const
{
    const CSSFilePtr &file = this->file();
    return file && canvas::hasVariables(file->rulesets());
}

void VariablesController::openNewVariableSheet()
{
    const CSSFilePtr &file = this->file();
    const QString selector =
        file && !file->rulesets().isEmpty() ? file->rulesets().first()->selector() : QStringLiteral(":root");
    m_canvas->modifyState([&selector](CanvasState &state) {
        state.newVariableName = QStringLiteral("--");
        state.newVariableValue.clear();
        state.newVariableSelector = selector;
        // A ruleset picked when the sheet was last open must not decide where this variable goes.
        state.newVariableRulesetId.reset();
        state.showNewVariableSheet = true;
    });
}

QList<canvas::RulesetChoice> VariablesController::newVariableRulesets() const
{
    QList<canvas::RulesetChoice> choices;
    if (const CSSFilePtr &file = this->file()) {
        choices.reserve(file->rulesets().size());
        // Rulesets sharing a selector each get their own choice; the id tells them apart.
        for (const CSSRulesetPtr &ruleset : file->rulesets())
            choices.append({ruleset->selector(), ruleset->mediaQuery().value_or(QString()), ruleset->id()});
    }
    return choices;
}

EditResult VariablesController::commitNewVariableSheet()
{
    // Both arguments may refer into the canvas state; addVariable() makes trimmed copies before it
    // modifies that state.
    return addVariable(state().newVariableName, state().newVariableValue);
}

void VariablesController::cancelNewVariableSheet()
{
    // The typed texts stay in the state until openNewVariableSheet() overwrites them.
    m_canvas->modifyState([](CanvasState &state) { state.showNewVariableSheet = false; });
}

EditResult VariablesController::addVariable(const QString &typedName, const QString &typedValue)
{
    // A shared pointer of its own, not a reference to the canvas's, keeps the file alive through
    // the edit.
    const CSSFilePtr file = this->file();
    QString name = trimmed(typedName);
    // "a" becomes "--a" and "-a" becomes "---a", while "--" stays as it is and fails the length
    // check below, which counts the prefix.
    if (!name.isEmpty() && !name.startsWith(u"--"))
        name.prepend(u"--");
    const QString value = trimmed(typedValue);
    if (!file || name.size() <= 2 || value.isEmpty()) {
        cancelNewVariableSheet();
        // Accepted here means the sheet is done with, not that a variable was added.
        return EditResult::Accepted;
    }
    // A blank ruleset field means ":root", never the empty selector of a raw
    // at-rule block.
    QString selector = trimmed(state().newVariableSelector);
    if (selector.isEmpty())
        selector = QStringLiteral(":root");
    // All three texts are checked before anything is written, each by the rules of its place in
    // the stylesheet, so a refusal has nothing to take back.
    if (model::changesStructureWhenWritten(name, model::TextRole::PropertyName)
        || model::changesStructureWhenWritten(value, model::TextRole::PropertyValue)
        || model::changesStructureWhenWritten(selector, model::TextRole::Selector)) {
        return EditResult::Refused;
    }

    // The ruleset picked from the sheet's list, while the field still names
    // it: of several with that selector, the one the user saw.
    CSSRulesetPtr chosen;
    if (const std::optional<RulesetId> &id = state().newVariableRulesetId) {
        chosen = m_canvas->ruleset(*id);
        // The field can be edited after the pick: with ".card" picked, ".Card" keeps the choice
        // and ".cards" drops it, leaving the selector alone to name the ruleset.
        if (chosen && trimmed(chosen->selector()).compare(selector, Qt::CaseInsensitive) != 0)
            chosen.reset();
    }
    const canvas::RulesetEdits::AddedVariable added =
        canvas::RulesetEdits(file, undoManager()).addVariable(selector, name, value, chosen);
    const RulesetId rulesetId = added.ruleset->id();
    workspace()->setSelectedVariableRulesetId(rulesetId);
    workspace()->setSelectedVariablePropertyId(added.propertyId);
    m_canvas->modifyState([&](CanvasState &state) {
        // The variables of a collapsed group are left out of the list, so the scroll request would
        // have no row to go to.
        state.collapsedGroups.remove(rulesetId);
        state.variableScrollToPropertyId = added.propertyId;
        state.showNewVariableSheet = false;
    });
    return EditResult::Accepted;
}

// The tab

VariableLists VariablesController::lists() const
{
    // Without a deadline derive() reads everything in one call; callers with large files take
    // listDerivation() and its parts.
    return listDerivation().derive();
}

VariableListDerivation VariablesController::listDerivation() const
{
    const CSSFilePtr &file = this->file();
    // Search text and collapsed groups are handed over as they are now; changing either later
    // calls for a new derivation. Without a file the list is empty and the derivation complete
    // from the start.
    return VariableListDerivation(file ? file->rulesets() : model::CSSRulesetList(), state().variableSearchText,
                                  state().collapsedGroups);
}

QString VariablesController::searchQuery() const
{
    return platform::trimmedSpaces(state().variableSearchText).toString();
}

std::optional<DeclarationId> VariablesController::takeScrollRequest()
{
    // A copy, since the reset below would empty a reference before it is returned.
    const std::optional<DeclarationId> id = state().variableScrollToPropertyId;
    if (id)
        m_canvas->modifyState([](CanvasState &state) { state.variableScrollToPropertyId.reset(); });
    return id;
}

void VariablesController::selectVariable(const VariableEntry &entry)
{
    workspace()->setSelectedVariablePropertyId(entry.propertyId);
    workspace()->setSelectedVariableRulesetId(entry.rulesetId);
}

bool VariablesController::isCollapsed(const RulesetId &id) const
{
    return state().collapsedGroups.contains(id);
}

bool VariablesController::toggleGroup(const RulesetId &id)
{
    const bool collapsing = !isCollapsed(id);
    m_canvas->modifyState([&id, collapsing](CanvasState &state) {
        if (collapsing)
            state.collapsedGroups.insert(id);
        else
            state.collapsedGroups.remove(id);
    });
    return collapsing;
}

bool VariablesController::isSearchBlank() const
{
    return platform::trimmedSpaces(state().variableSearchText).isEmpty();
}

void VariablesController::resetListState()
{
    // Search text and collapsed groups are not touched; they belong to the canvas state and
    // outlive the list.
    m_renamingId.reset();
    m_draggingId.reset();
    m_dropTargetIndex.reset();
}

// Edits

namespace {

std::optional<VariableEdits> editsFor(const VariablesController::WeakFile &weakFile, platform::UndoManager *undoManager,
                                      workspace::Workspace *workspace)
{
    const CSSFilePtr file = weakFile.lock();
    // Rows hold their file weakly, so it can be gone by the time an edit arrives.
    if (!file)
        return std::nullopt;
    return VariableEdits(file, undoManager, workspace);
}

} // namespace

bool VariablesController::changeValue(const WeakFile &file, const DeclarationId &id, const RulesetId &rulesetId,
                                      const QString &value)
{
    std::optional<VariableEdits> edits = editsFor(file, undoManager(), workspace());
    // With the file gone the answer is true, so that the field closes instead of waiting for a
    // valid value.
    return !edits || edits->updateVariable(id, rulesetId, value) == EditResult::Accepted;
}

void VariablesController::duplicateVariable(const WeakFile &file, const DeclarationId &id, const RulesetId &rulesetId)
{
    if (std::optional<VariableEdits> edits = editsFor(file, undoManager(), workspace()))
        edits->duplicateVariable(id, rulesetId);
}

void VariablesController::deleteVariable(const WeakFile &file, const DeclarationId &id, const RulesetId &rulesetId)
{
    if (std::optional<VariableEdits> edits = editsFor(file, undoManager(), workspace()))
        edits->deleteVariable(id, rulesetId);
}

// Renaming

std::optional<DeclarationId> VariablesController::beginRename(const DeclarationId &id)
{
    std::optional<DeclarationId> previous = std::exchange(m_renamingId, id);
    // Opening the rename again on the same variable takes over from no one; returning its id would
    // have the caller close the field it is opening.
    if (previous == id)
        previous.reset();
    return previous;
}

bool VariablesController::commitRename(const WeakFile &file, const DeclarationId &id, const RulesetId &rulesetId,
                                       const QString &name)
{
    std::optional<VariableEdits> edits = editsFor(file, undoManager(), workspace());
    // Leaves before endRename(), so m_renamingId still names the field the user must correct.
    if (edits && edits->renameVariable(id, rulesetId, name) == EditResult::Refused)
        return false;
    endRename(id);
    return true;
}

void VariablesController::endRename(const DeclarationId &id)
{
    if (m_renamingId == id)
        m_renamingId.reset();
}

// Dragging

bool VariablesController::dragVariable(const DeclarationId &id, qsizetype flatIndex, double dy, double rowPitch,
                                       qsizetype count)
{
    // Returns before touching the drag state: a drag already under way keeps its variable and last
    // slot.
    if (!isSearchBlank())
        return false;
    // A later call with another id moves the slot but not the claim.
    if (!m_draggingId)
        m_draggingId = id;
    m_dropTargetIndex = velorin::look::dropSlot(flatIndex, dy, rowPitch, count);
    return true;
}

void VariablesController::endDrag(const QList<VariableEntry> &shown)
{
    // Both are taken out before any return and before the edit, so a list change the move sets off
    // finds no drag running.
    const std::optional<DeclarationId> dragged = std::exchange(m_draggingId, std::nullopt);
    const std::optional<qsizetype> target = std::exchange(m_dropTargetIndex, std::nullopt);
    if (!dragged || !target)
        return;
    std::optional<DeclarationId> before;
    // With three variables shown, slots 0 to 2 name the one to move before; slot 3 leaves this
    // empty, which means behind the last.
    if (*target < shown.size())
        before = shown[*target].propertyId;
    if (std::optional<VariableEdits> edits = editsFor(file(), undoManager(), workspace()))
        edits->moveVariable(*dragged, before);
}

void VariablesController::listChanged(const QList<VariableEntry> &shown)
{
    if (m_renamingId && std::none_of(shown.cbegin(), shown.cend(), [this](const VariableEntry &entry) {
            return entry.propertyId == *m_renamingId;
        }))
        m_renamingId.reset();
    // A drag whose slots changed under it ends without a move: the button
    // is still down, and the list the user aimed at is gone.
    if (m_dropTargetIndex && *m_dropTargetIndex > shown.size()) {
        // Slot and size may be equal, as that slot lies after the last row: with three rows left,
        // slot 3 survives and slot 4 ends the drag. With both values cleared, a release that
        // follows moves nothing.
        m_draggingId.reset();
        m_dropTargetIndex.reset();
    }
}

} // namespace velorin::variables
