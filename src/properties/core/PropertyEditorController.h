#pragma once

#include "DeclarationEdits.h"
#include "DeclarationId.h"
#include "PropertyField.h"

#include "model/FileHold.h"
#include "model/CSSFile.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin::platform {
class UndoManager;
}

namespace velorin::workspace {
class Workspace;
}

namespace velorin::properties {

// The visual editors that hand a value to a declaration row.
enum class PickerKind { Color, Flexbox, BoxShadow };

// What became of a row's request to commit its edit.
enum class EditCommit {
    Committed, // the edit ended; an undo step was registered if anything changed
    Refused,   // a blank name or value, or text that would change the file's
               // structure: nothing was committed and the edit stays open
    Ignored,   // the report did not come from the row being edited
};

// A text of the panel that was not taken, for the view to say why.
struct RefusedText
{
    enum class Field { Selector, NewPropertyName, NewPropertyValue, RowName, RowValue };
    enum class Reason { Structure, Blank };
    Field field = Field::Selector;
    Reason reason = Reason::Structure;
    // The declaration, for a row's field.
    std::optional<DeclarationId> id;
    // Empty while the typed text stays in its open field; else what kept
    // its old text (the ruleset's selector, the declaration's name), the
    // field having closed.
    QString kept;
};

// The property panel's behaviour without its widgets: which rulesets it
// edits, which declarations it lists, and every edit of them with its undo
// step. The panel's widgets read its state, report the user's actions to it
// and re-render on its changed() and on the model's own signals. Main thread
// only.
//
// The panel shows the workspace's focused ruleset (selectedRuleset) of its
// selected file; in a multi-selection (two or more of the file's rulesets in
// selectedRulesetIds) a row edits the focused ruleset's declaration and its
// counterparts: in each other selected ruleset the first declaration of the
// same name.
//
// Editing a row is one session, opened by beginEdit(): it captures the
// edited declaration and its counterparts (id and texts) once. Every live
// write, the commit, the cancel and the undo step reach exactly those
// declarations by id, and each gets its own earlier texts back on undo or
// cancel. Reports naming another declaration than the session's are
// ignored, so a late report of a row that was left does no harm. A session
// ends:
//  - by commitEdit() or commitAndMove() (Return, Tab or Shift+Tab):
//    refused while the name or value is blank or would change the file's
//    structure, else committed as one "Edit Property" step;
//  - by cancelEdit() (Escape): every captured declaration gets its texts
//    back, no step;
//  - by anything else: commitCurrentEdit() (a click elsewhere), another
//    row's beginEdit(), a change of the shown ruleset, of the selection or
//    of the file. It is committed then, or cancelled while the name or
//    value is blank or would change the structure.
// Live writes of such texts are kept in the session and not written, so the
// model never holds a declaration with an empty name or value or with text
// that would change the file's structure.
//
// A picker's change outside a text edit is a session of its own, captured
// before its first live write and committed as a step that can be undone
// and redone.
//
// While a row is being edited, the add row holds text, or the selector
// field or the media-query sheet is open, the shown file has unfinished input
// (InputHold): another program's version of it is not read meanwhile.
//
// The one-shot workspace requests shouldAddProperty and
// shouldFocusPropertyPanel are served on the next turn of the event loop
// after they rise, so that every other view watching the workspace sees the
// rise first; a request present at construction is not served.
//
// Undo steps are registered on the given undo manager with the edited file
// as target; without one, edits still apply (moves and sorts do not) and
// nothing is registered.
class PropertyEditorController : public QObject
{
    Q_OBJECT

public:
    // workspace and undoManager: not owned; undoManager may be null.
    PropertyEditorController(workspace::Workspace *workspace, platform::UndoManager *undoManager,
                             QObject *parent = nullptr);
    ~PropertyEditorController() override;

    // What the panel shows. The file and ruleset follow the workspace's
    // selection; the panel is shown while both are set.
    const model::CSSFilePtr &file() const { return m_file; }
    const model::CSSRulesetPtr &ruleset() const { return m_ruleset; }
    bool isShown() const { return m_file && m_ruleset; }

    // The file's rulesets whose ids are selected, in document order; need
    // not include the shown ruleset.
    QList<model::CSSRulesetPtr> allSelectedRulesets() const;
    bool isMultiSelect() const;
    // The declarations listed: the shown ruleset's, in a multi-selection only
    // those whose name every selected ruleset has.
    QList<model::CSSProperty> displayProperties() const;
    // In a multi-selection, whether the first declarations of name in the
    // selected rulesets (those that have one) hold two or more values.
    bool isMixedValue(QStringView name) const;
    // The file's non-empty media conditions, each once, in order of first use.
    QStringList existingMediaQueries() const;

    // Editing a row. Names and values compare as Unicode text, exactly
    // otherwise (case and spaces count).

    std::optional<DeclarationId> editingPropertyId() const;
    // Opens the session for the shown ruleset's declaration id, ending any
    // other first; does nothing when that declaration's session is open
    // already (a click inside the row being edited).
    void beginEdit(const DeclarationId &id);
    // The row's texts after a keystroke, untrimmed.
    void liveEdit(const DeclarationId &id, const QString &name, const QString &value);
    // Return in the value field: commits the texts last reported, trimmed of
    // spaces.
    EditCommit commitEdit(const DeclarationId &id);
    // Tab in the value field (Forward) or Shift+Tab in the name field
    // (Backward): commits as Return does and, when committed, hands the
    // focus on the next turn of the event loop along the listed rows.
    // Forward: to the name field of the row after this one, or, after the
    // last, to the add row, opened. Backward: to the value field of the row
    // before this one, or, before the first, to what stands before the rows
    // (firstRowLeftBackwards()).
    enum class Move { Forward, Backward };
    EditCommit commitAndMove(const DeclarationId &id, Move move);
    // Escape.
    void cancelEdit(const DeclarationId &id);
    // A click elsewhere in the panel: ends the open edit (see above), commits
    // a picker change, commits the add row when both its texts are filled
    // and closes it when both are blank, then asks for the focus to be
    // released.
    void commitCurrentEdit();

    // A picker's value for the shown ruleset's declaration id (and its
    // counterparts). While that declaration's row is being edited the value
    // goes into the text edit instead. Call commitPickerChange() when the
    // picker closes or commits, also when the value did not change: it
    // registers "Edit Color" (colour picker) or "Edit Property" when any
    // captured declaration changed.
    void pickerLiveChange(const DeclarationId &id, const QString &value, PickerKind kind);
    void commitPickerChange(const DeclarationId &id, const QString &value, PickerKind kind);

    // Removing and reordering; both act on the shown ruleset only.

    // "Delete Property". Ends the declaration's own edit first.
    void deleteProperty(const DeclarationId &id);
    // "Move Property": source directly before `before`, or last when before
    // is none or gone. Does nothing without an undo manager.
    void moveProperty(const DeclarationId &source, const std::optional<DeclarationId> &before);

    // A row's drag, translationY in logical pixels downwards from where it
    // started. The drop position counts listed rows: the row at that
    // position gets the drop marker above it, or, at the number of listed
    // rows, the marker goes after the last row; the drop moves the
    // declaration before the listed declaration at that position, or last.
    void updateDrag(const DeclarationId &id, double translationY);
    void endDrag(const DeclarationId &id);
    std::optional<DeclarationId> draggingPropertyId() const { return m_draggingId; }
    std::optional<qsizetype> dropTargetIndex() const { return m_dropTargetIndex; }

    // A pending request that one row open one of its fields; it stays until
    // that row takes it.
    const std::optional<PropertyFocusRequest> &requestedPropertyFocus() const { return m_requestedFocus; }
    void clearRequestedPropertyFocus();

    // Adding a declaration (the add row).
    bool isAddingProperty() const { return m_isAddingProperty; }
    const QString &newPropertyName() const { return m_newPropertyName; }
    const QString &newPropertyValue() const { return m_newPropertyValue; }
    void setNewPropertyName(const QString &name);
    void setNewPropertyValue(const QString &value);
    // Opens the add row with empty texts; an open add row keeps its texts
    // and is asked to take the keyboard (addRowFocusRequested()).
    void beginAddingProperty();
    // "Add Property": appends the trimmed texts to the shown ruleset, in a
    // multi-selection to every selected ruleset, and closes the add row.
    // A blank name or value closes it without adding; text that would change
    // the file's structure adds nothing and leaves it open. Returns whether
    // anything was added.
    bool commitNewProperty();
    // Return in the add row: commits and, when that added something, opens
    // a new add row on the next turn of the event loop.
    bool commitNewPropertyAndContinue();
    void cancelNewProperty();

    // "Sort Properties": the shown ruleset's declarations by name, locale
    // aware and ignoring case, equal names keeping their order. Does nothing
    // without an undo manager or when already in order.
    bool canSortProperties() const;
    void sortPropertiesAlphabetically();

    // Editing the shown ruleset's selector in the header (single selection).
    bool isEditingSelector() const { return m_isEditingSelector; }
    const QString &selectorText() const { return m_selectorText; }
    void setSelectorText(const QString &text);
    // Fills the field with the current selector and asks for its focus.
    void beginEditingSelector();
    // Return: ends the field and renames the ruleset ("Rename Ruleset") when
    // the trimmed text is not empty and differs. Text that would change the
    // file's structure is refused and the field stays open (returns false).
    bool commitRenameSelector();
    // Tab: commits as Return does and, when the field closed, asks the first
    // listed row to open its name field.
    bool tabFromSelector();
    // Escape: closes the field; the text stays until the next opening.
    void cancelEditingSelector();

    // The media-query sheet of the shown ruleset.
    bool showsMediaQuerySheet() const { return m_showsMediaQuerySheet; }
    // Whether the sheet changes a condition rather than adding one.
    bool mediaQuerySheetEdits() const;
    const QString &mediaQueryText() const { return m_mediaQueryText; }
    void setMediaQueryText(const QString &text);
    void promptMediaQuery();
    // Apply: blank text removes the condition, anything else is stored in
    // its canonical form; closes the sheet. A condition that would change the
    // file's structure is refused and the sheet stays open (returns false).
    bool commitMediaQuerySheet();
    void cancelMediaQuerySheet();
    // Sets or, with nullopt, removes the shown ruleset's media condition as
    // one step ("Wrap in Media Query", "Edit Media Query", "Remove Media
    // Query"); nothing when it is unchanged.
    void setMediaQuery(const std::optional<QString> &query);

Q_SIGNALS:
    // After any change of the state above: the shown file, ruleset or
    // selection, the row being edited, the add row, the selector field, the
    // drag, the focus request, the sheet. Changes inside the model are
    // announced by the model.
    void changed();
    // The selector field has just opened and should take the keyboard focus.
    void selectorFocusRequested();
    // The keyboard is asked into a panel that shows several rulesets, which
    // has no selector field: it goes to the panel's first row.
    void firstRowFocusRequested();
    // An edit ended by Escape or a click elsewhere: no text field of the
    // panel should keep the keyboard focus.
    void focusReleaseRequested();
    // The edit of declaration id ended by its own row's commit (Return, Tab,
    // or a value picked while editing): its fields give up the keyboard
    // focus, which stays in the panel on that row, for the next key and for
    // assistive technology (after Tab the next row or the add row takes it
    // on the next turn).
    void rowCommitted(const velorin::properties::DeclarationId &id);
    // The add row, open already, is asked for again: it should take the
    // keyboard focus.
    void addRowFocusRequested();
    // Shift+Tab left the first row's name field (its edit committed): the
    // keyboard goes to what stands before the rows.
    void firstRowLeftBackwards();
    // A text the user typed was refused: it stays in its field (Return, Tab,
    // a click elsewhere in the add row), or, where the edit ended otherwise
    // (the selection moved, a row was left), it is dropped and the old text
    // is back. Emitted after changed(), so the panel shows the outcome.
    void textRefused(const velorin::properties::RefusedText &refused);

private:
    // The open edit of one row.
    struct EditSession
    {
        DeclarationId id;
        std::weak_ptr<model::CSSFile> file;
        // The edited declaration first, then its counterparts in document
        // order, as they stood when the edit began.
        QList<CapturedDeclaration> declarations;
        // The texts the row last reported.
        QString name;
        QString value;
        model::AutoSaveHold autoSaveHold; // the file waits for the edit's end
    };
    // A picker's change outside a text edit.
    struct PickerSession
    {
        DeclarationId id;
        std::weak_ptr<model::CSSFile> file;
        QList<CapturedDeclaration> declarations;
        PickerKind kind = PickerKind::Color;
        model::AutoSaveHold autoSaveHold;
    };
    enum class EditEnd { ReturnOrTab, Elsewhere };

    void workspaceChanged();
    // Holds the shown file's input while an edit, the add row, the selector
    // field or the sheet is open, and lets it go once none is.
    void followOpenInput();
    void serveAddPropertyRequest();
    void serveFocusPanelRequest();

    // The shown declaration id with its counterparts, or nothing.
    QList<CapturedDeclaration> captureForEdit(const DeclarationId &id) const;
    EditCommit finishEdit(EditEnd end);
    void cancelOpenEdit();
    void finishPicker();
    // Ends the open edit (as a click elsewhere does) and picker change.
    void endSessions();

    // Renames ruleset of file to the trimmed text with its step; false when
    // the text would change the file's structure.
    bool renameSelector(const model::CSSFilePtr &file, const model::CSSRulesetPtr &ruleset, const QString &text);
    // The view's own state goes back to how a new panel starts.
    void resetViewState();
    void setRequestedPropertyFocus(std::optional<PropertyFocusRequest> request);

    QPointer<workspace::Workspace> m_workspace;    // not owned
    QPointer<platform::UndoManager> m_undoManager; // not owned
    model::CSSFilePtr m_file;
    model::CSSRulesetPtr m_ruleset;
    // The selection as last taken from the workspace.
    QSet<RulesetId> m_selectedIds;
    bool m_lastShouldAddProperty = false;
    bool m_lastShouldFocusPanel = false;

    std::optional<EditSession> m_edit;
    std::optional<PickerSession> m_picker;

    bool m_isAddingProperty = false;
    QString m_newPropertyName;
    QString m_newPropertyValue;

    bool m_isEditingSelector = false;
    QString m_selectorText;

    std::optional<DeclarationId> m_draggingId;
    std::optional<qsizetype> m_dropTargetIndex;
    std::optional<PropertyFocusRequest> m_requestedFocus;

    bool m_showsMediaQuerySheet = false;
    QString m_mediaQueryText;

    model::InputHold m_openInput;
};

} // namespace velorin::properties
