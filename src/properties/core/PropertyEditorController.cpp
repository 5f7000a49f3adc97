/*
 * Turns what the user does in the panel into changes of the selected rulesets, with an undo step
 * for a finished action. It keeps its own copy of the workspace's selection, which
 * workspaceChanged replaces after ending the edits made on the old one. Typing in a row or moving
 * a picker opens a session that captures the texts at its start, writes live into the model, and
 * at its end compares with the capture to decide on an undo step. Changes of view state go out
 * through the changed signal, which also drives the hold on the file.
 */
#include "PropertyEditorController.h"

#include "DeclarationOrder.h"
#include "PropertyUndoSteps.h"

#include "model/CSSTextSafety.h"
#include "model/MediaQueryText.h"
#include "platform/MainQueue.h"
#include "platform/Text.h"
#include "platform/UndoManager.h"
#include "workspace/Workspace.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace velorin::properties {

using model::CSSFilePtr;
using model::CSSProperty;
using model::CSSRuleset;
using model::CSSRulesetPtr;
using platform::canonicalKey;
using platform::canonicallyEqual;
using platform::trimmedSpaces;

namespace {

// The first declaration of ruleset named name; -1 when it has none.
qsizetype indexOfName(const CSSRuleset &ruleset, QStringView name)
{
    const QList<CSSProperty> &properties = ruleset.properties();
    for (qsizetype i = 0; i < properties.size(); ++i) {
        if (canonicallyEqual(properties[i].name, name))
            return i;
    }
    return -1;
}

qsizetype indexOfId(const QList<CSSProperty> &properties, const DeclarationId &id)
{
    for (qsizetype i = 0; i < properties.size(); ++i) {
        if (properties[i].id == id)
            return i;
    }
    return -1;
}

// A name or value the model may hold: not blank, and written into the file
// it leaves the file's structure as it is.
bool isStorable(const QString &text, model::TextRole role)
{
    // Both tests are needed: a blank text is refused here whatever the structure check says of it.
    return !trimmedSpaces(text).isEmpty() && !model::changesStructureWhenWritten(text, role);
}

void markChanged(const std::weak_ptr<model::CSSFile> &file)
{
    // The sessions hold their file weakly, so one may end after its file is gone; there is then
    // nothing to mark.
    if (const CSSFilePtr locked = file.lock())
        locked->markChanged();
}

} // namespace

PropertyEditorController::PropertyEditorController(workspace::Workspace *workspace, platform::UndoManager *undoManager,
                                                   QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_undoManager(undoManager)
{
    if (!workspace)
        return;
    m_file = workspace->selectedFile();
    m_ruleset = workspace->selectedRuleset();
    m_selectedIds = workspace->selectedRulesetIds();
    // The flags are taken as they stand, because workspaceChanged serves a request when its flag
    // goes from false to true after this point.
    m_lastShouldAddProperty = workspace->shouldAddProperty();
    m_lastShouldFocusPanel = workspace->shouldFocusPropertyPanel();
    connect(workspace, &workspace::Workspace::changed, this, &PropertyEditorController::workspaceChanged);
    // Listening to its own signal keeps the file hold in step with the view state, so a method
    // that changes that state has to emit changed.
    connect(this, &PropertyEditorController::changed, this, &PropertyEditorController::followOpenInput);
}

PropertyEditorController::~PropertyEditorController() = default;

// What the panel shows

QList<CSSRulesetPtr> PropertyEditorController::allSelectedRulesets() const
{
    QList<CSSRulesetPtr> selected;
    if (!m_file || m_selectedIds.isEmpty())
        return selected;
    // The result is in file order, not in the order of selection. The loop stops once all selected
    // ids are found; ids that match no ruleset of the file are left out.
    for (const CSSRulesetPtr &ruleset : m_file->rulesets()) {
        if (m_selectedIds.contains(ruleset->id())) {
            selected.append(ruleset);
            if (selected.size() == m_selectedIds.size())
                break;
        }
    }
    return selected;
}

bool PropertyEditorController::isMultiSelect() const
{
    if (!m_file || m_selectedIds.size() < 2)
        return false;
    // Counts rulesets that are really in the file, not ids: with two ids selected and one of them
    // gone from the file, this is a single selection.
    int found = 0;
    for (const CSSRulesetPtr &ruleset : m_file->rulesets()) {
        if (m_selectedIds.contains(ruleset->id()) && ++found == 2)
            return true;
    }
    return false;
}

QList<CSSProperty> PropertyEditorController::displayProperties() const
{
    if (!m_ruleset)
        return {};
    // A statement kept without a colon (such as "@apply px-4;") is held as a
    // declaration without a name; it is written back but is no row.
    const auto isStatement = [](const CSSProperty &property) { return property.name.isEmpty(); };
    if (!isMultiSelect()) {
        // Without statements the ruleset's own list is returned, which QList shares instead of
        // copying its elements.
        const QList<CSSProperty> &properties = m_ruleset->properties();
        if (std::none_of(properties.begin(), properties.end(), isStatement))
            return properties;
        QList<CSSProperty> shown;
        std::copy_if(properties.begin(), properties.end(), std::back_inserter(shown),
                     [&isStatement](const CSSProperty &property) { return !isStatement(property); });
        return shown;
    }

    const QList<CSSRulesetPtr> selected = allSelectedRulesets();
    // The names that all selected rulesets have, as canonical keys so that two encodings of the
    // same text match. With color and margin in one ruleset and color and padding in another,
    // color remains.
    QSet<QString> common;
    for (qsizetype i = 0; i < selected.size(); ++i) {
        QSet<QString> names;
        for (const CSSProperty &property : selected[i]->properties())
            names.insert(canonicalKey(property.name));
        if (i == 0)
            common = std::move(names);
        else
            common.intersect(names);
    }
    QList<CSSProperty> shown;
    // Rows, order and ids come from the main ruleset, and a name it declares twice gives two rows.
    // Positions in this list may therefore differ from positions in the ruleset.
    for (const CSSProperty &property : m_ruleset->properties()) {
        if (!isStatement(property) && common.contains(canonicalKey(property.name)))
            shown.append(property);
    }
    return shown;
}

bool PropertyEditorController::isMixedValue(QStringView name) const
{
    if (!isMultiSelect())
        return false;
    // Compares the first declaration of that name in each ruleset. Those without the name are
    // passed over, so "red" and "red" with a third ruleset lacking it is not mixed, while "red"
    // and "blue" is.
    std::optional<QString> first;
    for (const CSSRulesetPtr &ruleset : allSelectedRulesets()) {
        const qsizetype index = indexOfName(*ruleset, name);
        if (index < 0)
            continue;
        const QString value = ruleset->propertyAt(index).value;
        if (!first)
            first = value;
        else if (!canonicallyEqual(*first, value))
            return true;
    }
    return false;
}

QStringList PropertyEditorController::existingMediaQueries() const
{
    QStringList queries;
    if (!m_file)
        return queries;
    QSet<QString> seen;
    for (const CSSRulesetPtr &ruleset : m_file->rulesets()) {
        const std::optional<QString> &query = ruleset->mediaQuery();
        if (!query || query->isEmpty())
            continue;
        // Queries that are canonically equal are listed once, in the spelling that comes first in
        // the file.
        if (!seen.contains(canonicalKey(*query))) {
            seen.insert(canonicalKey(*query));
            queries.append(*query);
        }
    }
    return queries;
}

// Following the workspace

void PropertyEditorController::workspaceChanged()
{
    workspace::Workspace *workspace = m_workspace;
    if (!workspace)
        return;
    const CSSFilePtr &file = workspace->selectedFile();
    const CSSRulesetPtr &ruleset = workspace->selectedRuleset();
    // The comparisons are kept as booleans before anything ends, since ending a session emits
    // signals whose slots may change the workspace or this controller.
    const bool fileChanged = file != m_file;
    const bool rulesetChanged = ruleset != m_ruleset;
    const bool selectionChanged = workspace->selectedRulesetIds() != m_selectedIds;
    if (fileChanged || rulesetChanged || selectionChanged) {
        // The edits in progress end against what they were made on, before
        // the panel takes the new selection.
        endSessions();
        std::optional<RefusedText> refusedSelector;
        // A change of the further selected rulesets alone does not end the rename, because the
        // ruleset being renamed is still the main one.
        if ((fileChanged || rulesetChanged) && m_isEditingSelector) {
            m_isEditingSelector = false;
            // m_file and m_ruleset still name the old selection here, so the typed selector goes
            // to the ruleset it was typed for. If that ruleset has left its file, the text is
            // dropped without a message.
            if (m_file && m_ruleset && m_file->rulesets().contains(m_ruleset)
                && !renameSelector(m_file, m_ruleset, m_selectorText))
                refusedSelector = RefusedText{RefusedText::Field::Selector, RefusedText::Reason::Structure,
                                              std::nullopt, m_ruleset->selector()};
        }
        // The slots above may have changed the selection again.
        m_file = workspace->selectedFile();
        m_ruleset = workspace->selectedRuleset();
        m_selectedIds = workspace->selectedRulesetIds();
        if (fileChanged || rulesetChanged) {
            // A drag belongs to the rows of the old ruleset; its id and drop position mean nothing
            // in the new list.
            m_draggingId.reset();
            m_dropTargetIndex.reset();
        }
        if (!isShown())
            resetViewState();
        // The new selection is announced before the refusal, so listeners have already taken it up
        // when the message about the old one arrives.
        Q_EMIT changed();
        if (refusedSelector)
            Q_EMIT textRefused(*refusedSelector);
    }

    const bool shouldAddProperty = workspace->shouldAddProperty();
    // Acts on the step from false to true, so further workspace signals while the flag stays up do
    // not post again. Serving is posted because this runs inside the workspace's own signal, and
    // the request changes the workspace.
    if (shouldAddProperty && !m_lastShouldAddProperty)
        platform::postToMain(this, [this] { serveAddPropertyRequest(); });
    m_lastShouldAddProperty = shouldAddProperty;
    const bool shouldFocusPanel = workspace->shouldFocusPropertyPanel();
    if (shouldFocusPanel && !m_lastShouldFocusPanel)
        platform::postToMain(this, [this] { serveFocusPanelRequest(); });
    m_lastShouldFocusPanel = shouldFocusPanel;
}

void PropertyEditorController::followOpenInput()
{
    // An add row holds input once something is typed into it; the empty
    // one that opens after each added declaration holds none.
    const bool adding = m_isAddingProperty && (!m_newPropertyName.isEmpty() || !m_newPropertyValue.isEmpty());
    // A row edit, a filled add row, an open selector and the media query sheet count as input; a
    // picker session does not. The hold is replaced when the file differs, so it never stays on
    // the file selected before.
    const bool open = m_file && (m_edit || adding || m_isEditingSelector || m_showsMediaQuerySheet);
    if (!open)
        m_openInput.release();
    else if (!m_openInput.holds(m_file))
        m_openInput = model::InputHold(m_file);
}

void PropertyEditorController::serveAddPropertyRequest()
{
    // The flag is read again because it may have been lowered between posting and running.
    if (!m_workspace || !m_workspace->shouldAddProperty())
        return;
    // The request is used up even if nothing is shown, so it cannot open an add row later for some
    // other selection.
    m_workspace->setShouldAddProperty(false);
    if (isShown())
        beginAddingProperty();
}

void PropertyEditorController::serveFocusPanelRequest()
{
    if (!m_workspace || !m_workspace->shouldFocusPropertyPanel())
        return;
    m_workspace->setShouldFocusPropertyPanel(false);
    if (!isShown())
        return;
    // A multi-selection has no single selector to edit, so the focus goes to the first row
    // instead.
    if (isMultiSelect())
        Q_EMIT firstRowFocusRequested();
    else
        beginEditingSelector();
}

// Drops typed texts without storing them. workspaceChanged calls it after endSessions and after
// the rename has been dealt with, so what is lost here is the add row and the media query sheet.
void PropertyEditorController::resetViewState()
{
    m_isAddingProperty = false;
    m_newPropertyName.clear();
    m_newPropertyValue.clear();
    m_isEditingSelector = false;
    m_selectorText.clear();
    m_draggingId.reset();
    m_dropTargetIndex.reset();
    m_requestedFocus.reset();
    m_showsMediaQuerySheet = false;
    m_mediaQueryText.clear();
}

// Editing a row

std::optional<DeclarationId> PropertyEditorController::editingPropertyId() const
{
    if (!m_edit)
        return std::nullopt;
    return m_edit->id;
}

// The declarations an edit of this row writes to. The edited one comes first, and beginEdit and
// finishEdit rely on that. An empty list means there is nothing to edit.
QList<CapturedDeclaration> PropertyEditorController::captureForEdit(const DeclarationId &id) const
{
    QList<CapturedDeclaration> captured;
    if (!isShown())
        return captured;
    std::optional<CapturedDeclaration> edited = captureDeclaration(m_ruleset, id);
    if (!edited)
        return captured;
    const QString name = edited->name;
    captured.append(std::move(*edited));
    if (!isMultiSelect())
        return captured;
    for (const CSSRulesetPtr &ruleset : allSelectedRulesets()) {
        // The main ruleset is already in the list by id. Looking it up by name as well could add
        // another declaration, if it declares the name twice.
        if (ruleset->id() == m_ruleset->id())
            continue;
        const qsizetype index = indexOfName(*ruleset, name);
        if (index < 0)
            continue;
        const CSSProperty counterpart = ruleset->propertyAt(index);
        // Keeps the counterpart's own texts, so cancelling gives back "red" to one ruleset and
        // "blue" to another although both were written with the same value.
        captured.append(CapturedDeclaration{ruleset, counterpart.id, counterpart.name, counterpart.value});
    }
    return captured;
}

void PropertyEditorController::beginEdit(const DeclarationId &id)
{
    // Opening the same row again must not capture again: cancelling would then restore texts
    // already written by live edits.
    if (m_edit && m_edit->id == id)
        return;
    // Ends the previous session before capturing, so the capture holds its final texts.
    endSessions();
    QList<CapturedDeclaration> captured = captureForEdit(id);
    if (captured.isEmpty())
        return;
    const CapturedDeclaration &edited = captured.first();
    // A mixed row starts with an empty value field: the rulesets keep their
    // own values until a value is typed.
    const QString value = isMixedValue(edited.name) ? QString() : edited.value;
    // The session's name and value are the texts being typed; the originals stay in the captured
    // declarations. The auto-save hold is part of the session and ends with it.
    m_edit = EditSession{id, m_file, std::move(captured), edited.name, value, model::AutoSaveHold(m_file)};
    Q_EMIT changed();
}

void PropertyEditorController::liveEdit(const DeclarationId &id, const QString &name, const QString &value)
{
    if (!m_edit || m_edit->id != id)
        return;
    // The typed texts are kept even when they cannot be stored, because finishEdit judges what was
    // typed last. Typing "1" and then deleting it leaves "1" in the model and a blank in the
    // session, which Return then refuses.
    m_edit->name = name;
    m_edit->value = value;
    if (!isStorable(name, model::TextRole::PropertyName) || !isStorable(value, model::TextRole::PropertyValue))
        return;
    if (writeTexts(m_edit->declarations, name, value))
        markChanged(m_edit->file);
}

EditCommit PropertyEditorController::commitEdit(const DeclarationId &id)
{
    if (!m_edit || m_edit->id != id)
        return EditCommit::Ignored;
    // A refused commit leaves the session open, so the row keeps its text and the user can correct
    // it.
    const EditCommit result = finishEdit(EditEnd::ReturnOrTab);
    if (result == EditCommit::Committed)
        Q_EMIT rowCommitted(id);
    return result;
}

EditCommit PropertyEditorController::commitAndMove(const DeclarationId &id, Move move)
{
    if (!m_edit || m_edit->id != id)
        return EditCommit::Ignored;
    // The row's place in the list before its commit, which may rename it
    // out of a multi-selection's common names.
    const qsizetype position = indexOfId(displayProperties(), id);
    const EditCommit result = commitEdit(id);
    if (result != EditCommit::Committed)
        return result;
    const QList<CSSProperty> shown = displayProperties();
    // Taken from the position before the commit: from row 1, forward gives 2 and backward 0. From
    // row 0 backward gives -1, which is no row, and so leaves the list at the top.
    const qsizetype target = position < 0 ? -1 : position + (move == Move::Forward ? 1 : -1);
    std::optional<DeclarationId> neighbour;
    if (target >= 0 && target < shown.size())
        neighbour = shown[target].id;
    // Posted so that the focus moves after the current event has been handled. The neighbour is
    // kept by id, so it is still the right row if the list changes before then.
    platform::postToMain(this, [this, neighbour, move] {
        if (neighbour)
            setRequestedPropertyFocus(
                PropertyFocusRequest{*neighbour, move == Move::Forward ? PropertyField::Name : PropertyField::Value});
        else if (move == Move::Forward)
            beginAddingProperty();
        else
            Q_EMIT firstRowLeftBackwards();
    });
    return result;
}

void PropertyEditorController::cancelEdit(const DeclarationId &id)
{
    if (!m_edit || m_edit->id != id)
        return;
    cancelOpenEdit();
    Q_EMIT focusReleaseRequested();
}

void PropertyEditorController::cancelOpenEdit()
{
    EditSession session = std::move(*m_edit);
    // The session is taken out before writing, since a write is announced and a slot that calls
    // back must find no open edit. The local session carries the auto-save hold past the restore.
    m_edit.reset();
    if (restoreCaptured(session.declarations))
        markChanged(session.file);
    Q_EMIT changed();
}

// Ends the open edit, which must exist. Texts that cannot be stored are treated by how the edit
// ends: with Return or Tab it stays open and is refused; elsewhere the row is being left, so the
// captured texts come back and the session closes. Committed then means that the session is over,
// not that the typed text was stored.
EditCommit PropertyEditorController::finishEdit(EditEnd end)
{
    const QString name = trimmedSpaces(m_edit->name).toString();
    const QString value = trimmedSpaces(m_edit->value).toString();
    const bool nameStorable = isStorable(name, model::TextRole::PropertyName);
    if (!nameStorable || !isStorable(value, model::TextRole::PropertyValue)) {
        // The name is judged first: when both texts are unfit, the refusal speaks of the name
        // alone.
        RefusedText refused;
        refused.field = nameStorable ? RefusedText::Field::RowValue : RefusedText::Field::RowName;
        refused.reason =
            (nameStorable ? value : name).isEmpty() ? RefusedText::Reason::Blank : RefusedText::Reason::Structure;
        refused.id = m_edit->id;
        if (end == EditEnd::ReturnOrTab) {
            Q_EMIT textRefused(refused);
            return EditCommit::Refused;
        }
        // Copied while the session still exists, since cancelOpenEdit resets it. It is the name as
        // captured, not as typed.
        refused.kept = m_edit->declarations.first().name;
        // A "Mixed" row opens with a blank value: left untouched, nothing
        // was typed that could be refused.
        const bool untouched = refused.field == RefusedText::Field::RowValue
            && refused.reason == RefusedText::Reason::Blank && isMixedValue(refused.kept);
        cancelOpenEdit();
        if (!untouched)
            Q_EMIT textRefused(refused);
        return EditCommit::Committed;
    }
    EditSession session = std::move(*m_edit);
    m_edit.reset();
    // Live edits wrote the text as typed; this writes it trimmed.
    if (writeTexts(session.declarations, name, value))
        markChanged(session.file);
    // Compared with the capture, not with the result of the write above: after "red" was typed
    // over to "blue", live edits have stored "blue" already and that write reports nothing. Typing
    // back to "red" leaves no step.
    const bool changedAny =
        std::any_of(session.declarations.cbegin(), session.declarations.cend(), hasChangedSinceCapture);
    // One step covers all captured declarations, so a single undo reverts the edit in every
    // ruleset it wrote to.
    if (changedAny)
        registerEditPropertyStep(UndoTarget(m_undoManager, session.file.lock()), session.declarations);
    Q_EMIT changed();
    return EditCommit::Committed;
}

void PropertyEditorController::commitCurrentEdit()
{
    endSessions();
    if (m_isAddingProperty) {
        const bool hasName = !trimmedSpaces(m_newPropertyName).isEmpty();
        const bool hasValue = !trimmedSpaces(m_newPropertyValue).isEmpty();
        // An add row with just one of its two fields filled stays open with its text: it can be
        // neither stored nor taken as abandoned.
        if (hasName && hasValue)
            commitNewProperty();
        else if (!hasName && !hasValue)
            cancelNewProperty();
    }
    Q_EMIT focusReleaseRequested();
}

// Ends an open row edit or picker session and stores what it can. Both beginEdit and
// pickerLiveChange call it before opening a session of their own, so a row edit and a picker do
// not write side by side.
void PropertyEditorController::endSessions()
{
    if (m_edit)
        finishEdit(EditEnd::Elsewhere);
    if (m_picker)
        finishPicker();
}

// Pickers

void PropertyEditorController::pickerLiveChange(const DeclarationId &id, const QString &value, PickerKind kind)
{
    // A picker opened from a row being edited feeds that edit, so typing and picking share one
    // capture and one undo step.
    if (m_edit && m_edit->id == id) {
        liveEdit(id, m_edit->name, value);
        return;
    }
    // The first change from a picker opens the session, and later ones for the same row reuse it.
    // The capture thus holds the value from before the picking, not the one a moment ago.
    if (!m_picker || m_picker->id != id) {
        endSessions();
        QList<CapturedDeclaration> captured = captureForEdit(id);
        if (captured.isEmpty())
            return;
        m_picker = PickerSession{id, m_file, std::move(captured), kind, model::AutoSaveHold(m_file)};
    }
    m_picker->kind = kind;
    // A value that cannot be stored is skipped and the session goes on with the last one written.
    if (isStorable(value, model::TextRole::PropertyValue) && writeValue(m_picker->declarations, value))
        markChanged(m_picker->file);
}

void PropertyEditorController::commitPickerChange(const DeclarationId &id, const QString &value, PickerKind kind)
{
    if (m_edit && m_edit->id == id) {
        liveEdit(id, m_edit->name, value);
        commitEdit(id);
        return;
    }
    // Writes the final value, and opens the session first if the picker commits without an earlier
    // live change. If the declaration is gone no session exists, hence the test below.
    pickerLiveChange(id, value, kind);
    if (m_picker && m_picker->id == id)
        finishPicker();
}

void PropertyEditorController::finishPicker()
{
    PickerSession session = std::move(*m_picker);
    // Taken out before the step is registered, so that a call back into the controller does not
    // finish the same session twice.
    m_picker.reset();
    if (!std::any_of(session.declarations.cbegin(), session.declarations.cend(), hasChangedSinceCapture))
        return;
    // Three parallel lists: entry i of before and after belongs to declaration i.
    QList<DeclarationRef> declarations;
    QStringList before;
    QStringList after;
    for (const CapturedDeclaration &captured : std::as_const(session.declarations)) {
        declarations.append(DeclarationRef{captured.ruleset, captured.id});
        before.append(captured.value);
        // A declaration that no longer exists gets its old value as the new one, which keeps the
        // lists equally long.
        QString now = captured.value;
        if (const CSSRulesetPtr ruleset = captured.ruleset.lock()) {
            const qsizetype index = indexOfDeclaration(*ruleset, captured.id);
            if (index >= 0)
                now = ruleset->propertyAt(index).value;
        }
        after.append(now);
    }
    // The kind is that of the last change, as pickerLiveChange updates it each time; it decides
    // which action the undo step carries.
    const PropertyAction action =
        session.kind == PickerKind::Color ? PropertyAction::EditColor : PropertyAction::EditProperty;
    registerValueChangeStep(UndoTarget(m_undoManager, session.file.lock()), std::move(declarations), std::move(before),
                            std::move(after), action);
}

// Removing and reordering

void PropertyEditorController::deleteProperty(const DeclarationId &id)
{
    // An open edit of this row ends first, so its undo step lies below the delete step and undoing
    // the deletion brings back the edited texts. Sessions on other rows go on.
    if ((m_edit && m_edit->id == id) || (m_picker && m_picker->id == id))
        endSessions();
    if (!isShown())
        return;
    const qsizetype index = indexOfDeclaration(*m_ruleset, id);
    if (index < 0)
        return;
    // Registered before the removal, because afterwards the index would name the following
    // declaration or none.
    registerDeleteStep(UndoTarget(m_undoManager, m_file), m_ruleset, m_ruleset->propertyAt(index), index);
    m_ruleset->modifyProperties([index](QList<CSSProperty> &properties) { properties.removeAt(index); });
    m_file->markChanged();
}

void PropertyEditorController::moveProperty(const DeclarationId &source, const std::optional<DeclarationId> &before)
{
    if (!m_undoManager || !isShown())
        return;
    // Planned on the ruleset's full list, hidden declarations included. A missing source, or one
    // that already stands in place, gives no plan and so no undo step.
    const std::optional<DeclarationMove> move = planMove(m_ruleset->properties(), source, before);
    if (!move)
        return;
    m_ruleset->modifyProperties([&](QList<CSSProperty> &properties) { applyMove(properties, *move); });
    m_file->markChanged();
    // Undo needs just the former successor: in A B C, moving A last records B, and moving A back
    // before B restores the order.
    registerMoveStep(UndoTarget(m_undoManager, m_file), m_ruleset, source, move->formerSuccessor);
}

void PropertyEditorController::updateDrag(const DeclarationId &id, double translationY)
{
    bool announce = false;
    // The first update starts the drag. While it lasts, updates for another row are ignored.
    if (!m_draggingId) {
        m_draggingId = id;
        announce = true;
    }
    if (*m_draggingId == id) {
        const QList<CSSProperty> shown = displayProperties();
        const qsizetype position = indexOfId(shown, id);
        if (position >= 0) {
            const qsizetype target = dropPosition(position, translationY, shown.size());
            // Announced when the drop position changes, not on each mouse movement, so small
            // movements cause no repaint.
            if (m_dropTargetIndex != target) {
                m_dropTargetIndex = target;
                announce = true;
            }
        }
    }
    if (announce)
        Q_EMIT changed();
}

void PropertyEditorController::endDrag(const DeclarationId &id)
{
    if (m_dropTargetIndex && m_draggingId == id) {
        // The drop position counts the listed rows, which in a
        // multi-selection are fewer than the ruleset's declarations: resolve
        // it among them, so the declaration lands where the marker was.
        const QList<CSSProperty> shown = displayProperties();
        const qsizetype position = indexOfId(shown, id);
        const qsizetype target = *m_dropTargetIndex;
        // Tested among the listed rows, because planMove counts hidden declarations too. With a
        // hidden one between two rows, dropping the upper row right before the lower one would
        // otherwise move it past the hidden one.
        if (position >= 0 && target != position && target != position + 1) {
            std::optional<DeclarationId> before;
            // Below the last row before stays empty, and the declaration goes to the end of the
            // ruleset, after hidden ones as well.
            if (target < shown.size())
                before = shown[target].id;
            moveProperty(id, before);
        }
    }
    // The end of a press that never became a drag announces nothing.
    if (!m_draggingId && !m_dropTargetIndex)
        return;
    m_draggingId.reset();
    m_dropTargetIndex.reset();
    Q_EMIT changed();
}

// Focus requests

void PropertyEditorController::setRequestedPropertyFocus(std::optional<PropertyFocusRequest> request)
{
    m_requestedFocus = std::move(request);
    Q_EMIT changed();
}

void PropertyEditorController::clearRequestedPropertyFocus()
{
    // Returns early so that clearing twice does not emit changed again.
    if (!m_requestedFocus)
        return;
    setRequestedPropertyFocus(std::nullopt);
}

// Adding

void PropertyEditorController::setNewPropertyName(const QString &name)
{
    m_newPropertyName = name;
    Q_EMIT changed();
}

void PropertyEditorController::setNewPropertyValue(const QString &value)
{
    m_newPropertyValue = value;
    Q_EMIT changed();
}

void PropertyEditorController::beginAddingProperty()
{
    // An add row that is already open keeps its typed texts and is just asked to take the focus.
    if (m_isAddingProperty) {
        Q_EMIT addRowFocusRequested();
        return;
    }
    m_isAddingProperty = true;
    m_newPropertyName.clear();
    m_newPropertyValue.clear();
    Q_EMIT changed();
}

bool PropertyEditorController::commitNewProperty()
{
    const QString name = trimmedSpaces(m_newPropertyName).toString();
    const QString value = trimmedSpaces(m_newPropertyValue).toString();
    if (name.isEmpty() || value.isEmpty()) {
        cancelNewProperty();
        return false;
    }
    if (!isShown())
        return false;
    // On a refusal the add row stays open with its texts. As in finishEdit, the name is reported
    // first when both texts are unfit.
    const bool nameRefused = model::changesStructureWhenWritten(name, model::TextRole::PropertyName);
    if (nameRefused || model::changesStructureWhenWritten(value, model::TextRole::PropertyValue)) {
        Q_EMIT textRefused(
            RefusedText{nameRefused ? RefusedText::Field::NewPropertyName : RefusedText::Field::NewPropertyValue,
                        RefusedText::Reason::Structure,
                        std::nullopt,
                        {}});
        return false;
    }

    const QList<CSSRulesetPtr> targets = isMultiSelect() ? allSelectedRulesets() : QList<CSSRulesetPtr>{m_ruleset};
    QList<CSSProperty> added;
    QList<DeclarationRef> refs;
    // A declaration is built for each ruleset in advance, so that the undo step can name them by
    // id before they are in their lists.
    for (const CSSRulesetPtr &ruleset : targets) {
        added.append(CSSProperty(name, value));
        refs.append(DeclarationRef{ruleset, added.last().id});
    }
    registerAddStep(UndoTarget(m_undoManager, m_file), refs);
    // The lists match by index: added[i] is the declaration whose id was recorded with targets[i].
    for (qsizetype i = 0; i < targets.size(); ++i)
        targets[i]->modifyProperties([&](QList<CSSProperty> &properties) { properties.append(added[i]); });
    m_file->markChanged();

    m_newPropertyName.clear();
    m_newPropertyValue.clear();
    m_isAddingProperty = false;
    Q_EMIT changed();
    return true;
}

bool PropertyEditorController::commitNewPropertyAndContinue()
{
    if (!commitNewProperty())
        return false;
    // The commit has closed the add row; the posted call opens a fresh one after listeners have
    // seen it close. A refused commit does not get here.
    platform::postToMain(this, [this] { beginAddingProperty(); });
    return true;
}

void PropertyEditorController::cancelNewProperty()
{
    m_isAddingProperty = false;
    m_newPropertyName.clear();
    m_newPropertyValue.clear();
    Q_EMIT changed();
}

// Sorting

bool PropertyEditorController::canSortProperties() const
{
    return m_ruleset && !isMultiSelect() && m_ruleset->propertyCount() >= 2;
}

void PropertyEditorController::sortPropertiesAlphabetically()
{
    if (!m_undoManager || !isShown())
        return;
    const QList<CSSProperty> &current = m_ruleset->properties();
    // Sorted as a copy, so the old order can still be compared and recorded. With fewer than two
    // declarations the comparison finds no difference and nothing happens.
    QList<CSSProperty> sorted = sortedByName(current);
    QList<DeclarationId> previousOrder;
    previousOrder.reserve(current.size());
    bool reordered = false;
    for (qsizetype i = 0; i < current.size(); ++i) {
        previousOrder.append(current[i].id);
        // Ids are compared rather than names, so the flag tells whether a declaration really
        // changes its place.
        reordered |= current[i].id != sorted[i].id;
    }
    // A list already in order leaves neither an undo step nor a changed file.
    if (!reordered)
        return;
    registerSortStep(UndoTarget(m_undoManager, m_file), m_ruleset, std::move(previousOrder));
    m_ruleset->setProperties(std::move(sorted));
    m_file->markChanged();
}

// The selector

void PropertyEditorController::setSelectorText(const QString &text)
{
    m_selectorText = text;
    Q_EMIT changed();
}

void PropertyEditorController::beginEditingSelector()
{
    if (!isShown() || isMultiSelect())
        return;
    m_selectorText = m_ruleset->selector();
    m_isEditingSelector = true;
    // The change goes out first, so listeners can show the field before they are asked to focus
    // it.
    Q_EMIT changed();
    Q_EMIT selectorFocusRequested();
}

// Returns false just for a text that would change the file's structure. A blank or unchanged one
// counts as done without a write, so the field closes and the old selector stays. File and ruleset
// are parameters because workspaceChanged also renames in the selection being left.
bool PropertyEditorController::renameSelector(const CSSFilePtr &file, const CSSRulesetPtr &ruleset, const QString &text)
{
    const QString selector = trimmedSpaces(text).toString();
    if (model::changesStructureWhenWritten(selector, model::TextRole::Selector))
        return false;
    // An exact comparison, unlike that of names and values: the same text in another Unicode form
    // is written as a change.
    if (selector.isEmpty() || selector == ruleset->selector())
        return true;
    // Registered while the ruleset still has its old selector, which the step takes for undo.
    registerRenameStep(UndoTarget(m_undoManager, file), ruleset, ruleset->selector());
    ruleset->setSelector(selector);
    file->markChanged();
    return true;
}

bool PropertyEditorController::commitRenameSelector()
{
    if (!isShown())
        return false;
    // On a refusal the selector stays in editing with the typed text.
    if (!renameSelector(m_file, m_ruleset, m_selectorText)) {
        Q_EMIT textRefused(RefusedText{RefusedText::Field::Selector, RefusedText::Reason::Structure, std::nullopt, {}});
        return false;
    }
    m_isEditingSelector = false;
    Q_EMIT changed();
    return true;
}

bool PropertyEditorController::tabFromSelector()
{
    if (!commitRenameSelector())
        return false;
    const QList<CSSProperty> shown = displayProperties();
    // With no rows to go to, the selector is committed and no focus is requested.
    if (!shown.isEmpty())
        setRequestedPropertyFocus(PropertyFocusRequest{shown.first().id, PropertyField::Name});
    return true;
}

void PropertyEditorController::cancelEditingSelector()
{
    // The typed text may stay behind, since beginEditingSelector loads the selector anew.
    m_isEditingSelector = false;
    Q_EMIT changed();
}

// The media query

bool PropertyEditorController::mediaQuerySheetEdits() const
{
    // A media query that is present but empty counts as none, as in existingMediaQueries.
    return m_ruleset && m_ruleset->mediaQuery() && !m_ruleset->mediaQuery()->isEmpty();
}

void PropertyEditorController::setMediaQueryText(const QString &text)
{
    m_mediaQueryText = text;
    Q_EMIT changed();
}

void PropertyEditorController::promptMediaQuery()
{
    if (!isShown())
        return;
    m_mediaQueryText = m_ruleset->mediaQuery().value_or(QString());
    m_showsMediaQuerySheet = true;
    Q_EMIT changed();
}

bool PropertyEditorController::commitMediaQuerySheet()
{
    const QStringView trimmed = trimmedSpaces(m_mediaQueryText);
    // Stays empty for a blank text, which setMediaQuery takes as removing the media query.
    std::optional<QString> query;
    if (!trimmed.isEmpty()) {
        query = model::normalizeMediaQuery(trimmed);
        // Checked after normalizing, because the normalized text is what gets stored. On false the
        // sheet stays open and the ruleset is untouched.
        if (model::changesStructureWhenWritten(*query, model::TextRole::MediaCondition))
            return false;
    }
    setMediaQuery(query);
    m_showsMediaQuerySheet = false;
    Q_EMIT changed();
    return true;
}

void PropertyEditorController::cancelMediaQuerySheet()
{
    m_showsMediaQuerySheet = false;
    Q_EMIT changed();
}

void PropertyEditorController::setMediaQuery(const std::optional<QString> &query)
{
    if (!isShown())
        return;
    // A copy, so it still holds the old query for the undo step.
    const std::optional<QString> previous = m_ruleset->mediaQuery();
    if (previous == query)
        return;
    // The kind of change follows from the two ends: none to "print" wraps, "print" to none
    // removes, "print" to "screen" edits. None to none has already returned above.
    const PropertyAction action = !previous ? PropertyAction::WrapInMediaQuery
        : !query                            ? PropertyAction::RemoveMediaQuery
                                            : PropertyAction::EditMediaQuery;
    registerMediaQueryStep(UndoTarget(m_undoManager, m_file), m_ruleset, previous, action);
    m_ruleset->setMediaQuery(query);
    m_file->markChanged();
}

} // namespace velorin::properties
