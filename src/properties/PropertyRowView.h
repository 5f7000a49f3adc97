#pragma once

#include "PropertyEditorController.h"
#include "PropertyField.h"
#include "ValueEditorHooks.h"
#include "VariableReferences.h"

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QHBoxLayout;

namespace velorin::properties {

class AutocompleteField;
class ElidedLabel;
class GlyphButton;
class LongValueField;
class VariablePickerPopup;

// One declaration of the property panel: its name, ":" and its value on one
// line, then a strip of tools (the variable picker, the value editors'
// buttons, delete). A click on the name or the value starts an inline edit
// in two autocomplete fields. The row writes nothing: it reports every
// keystroke, commit, cancel, picked value and delete through its signals,
// and the panel, which decides which row is being edited, writes the model.
//
// An edit: startEdit() takes a snapshot of the declaration, fills the fields
// (a Mixed row starts with an empty value) and reports editStarted(); the
// panel answers with setEditing(true), and the chosen field takes the focus
// 50 ms after the start. Every change of a field is reported by
// liveChanged(), untrimmed (on a Mixed row only once the value is not
// empty). Return in the name field moves to the value; Return in the value
// field reports the trimmed texts and commitRequested(), Tab the same with
// tabCommitRequested() instead; Escape puts the snapshot back, reports it
// and cancelRequested(). While either text is blank nothing is committed.
// When the panel ends the edit (setEditing(false)) without a cancel, the
// row commits its texts as Return does; the panel ignores that second
// report for an edit it has already ended. Losing the keyboard focus ends
// nothing.
//
// A value longer than longValueLength units (an inlined font or image) is
// edited in a LongValueField instead of the autocomplete field, which lays
// out the whole text at every key; it offers no suggestions and no numeric
// steps, and behaves as the value field otherwise. The field is chosen for
// the value the edit starts with or a picker puts in.
//
// A row widget can be bound to one declaration after another (the panel
// recycles them): binding another declaration drops the edit state.
//
// Assistive technology reads the row as it shows the declaration ("color:
// red", "color: Mixed"), its fields as "Property name" and "Property value"
// and its buttons by what they do.
class PropertyRowView : public QWidget
{
    Q_OBJECT

public:
    // Height of a row; the panel draws a one-pixel divider under each.
    static constexpr int rowHeight = 40;
    // The longest value edited in the autocomplete field, in UTF-16 units.
    static constexpr qsizetype longValueLength = 10000;

    explicit PropertyRowView(QWidget *parent = nullptr);
    ~PropertyRowView() override;

    // Shows property; mixed: its value differs between the selected
    // rulesets. The variables are the file's custom properties.
    void bind(const model::CSSProperty &property, bool mixed, const model::CSSVariables &variables);
    const model::CSSProperty &property() const { return m_property; }
    DeclarationId declarationId() const { return m_property.id; }
    bool isMixedValue() const { return m_mixed; }
    // The widget is put aside for reuse: whatever it binds next, even the
    // same declaration, starts without an edit.
    void release() { m_bound = false; }

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    // Starts (or, in an edit of this row, moves to) an edit with field
    // focused, as a click on it does.
    void startEdit(PropertyField field);

    // The value editors' swatch and buttons; without them the row places
    // neither.
    void setValueEditorHooks(const ValueEditorHooks &hooks);

    // Drawn faded while the panel drags it.
    void setDragged(bool dragged);
    // The name column the rows of the list share (sharedNameColumnWidth()),
    // or none: then the row's column fits its own name.
    void setSharedNameColumnWidth(std::optional<int> width);

    const QString &localName() const { return m_localName; }
    const QString &localValue() const { return m_localValue; }
    // Null until the first edit.
    AutocompleteField *nameField() const { return m_nameField; }
    AutocompleteField *valueField() const { return m_valueField; }
    // The field of a long value; null until one is edited.
    LongValueField *longValueField() const { return m_longValueField; }
    // The field that edits the value now (or last did): the long value's
    // field or the autocomplete field; null until the first edit.
    QWidget *valueEditor() const;
    GlyphButton *variableButton() const { return m_variableButton; }
    GlyphButton *deleteButton() const { return m_deleteButton; }
    // The colour swatch beside the value, and the flexbox or box-shadow
    // button of the tool strip, while the row places them; else null.
    QWidget *colorSwatch() const;
    QWidget *editorButton() const;
    std::optional<PickerKind> editorButtonKind() const;
    // The variable picker while it is shown.
    VariablePickerPopup *variablePicker() const;
    // Where the name and value are shown outside an edit.
    QRect nameArea() const;
    QRect valueArea() const;

    // What the variable button offers and marks.
    QList<VariableChoice> compatibleVariables() const;
    std::optional<QString> activeVarName() const;

    // The value editors' reports. A colour panel's live change; a colour
    // chosen (a commit of the picker); a flexbox or box-shadow value. In an
    // edit each goes into the value field and, but for the live change,
    // commits the edit; outside one the panel records it as a step of its
    // own.
    void applyColorLiveChange(const QString &color);
    void applyColorCommit(const QString &color);
    void applyEditorValue(const QString &value, PickerKind kind);

    // Opens the variable picker beside the variable button, as its click
    // does.
    void openVariablePicker();

Q_SIGNALS:
    void editStarted();
    void liveChanged(const QString &name, const QString &value);
    void commitRequested();
    void tabCommitRequested();
    void cancelRequested();
    void pickerChanged(const QString &value, velorin::properties::PickerKind kind);
    void pickerCommitted(const QString &value, velorin::properties::PickerKind kind);
    void deleteRequested();
    // A drag of the row, translationY in pixels down from where it began;
    // dragFinished() when the button is released.
    void dragMoved(double translationY);
    void dragFinished();

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // On the row itself (its fields closed): Return or F2 edits the value,
    // Delete or Backspace deletes the declaration as its × does. The row
    // shows where the keyboard is while it has the focus.
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Where the row is too narrow for both, the name keeps its column
    // before the value does: the value is cut, down to a few characters,
    // and only then the name.
    void fitNameColumn();
    void ensureFields();
    // Hides the fields (letting go of the keyboard first) and shows the
    // declaration's labels again.
    void closeFields();
    void commit();
    void tabFromValue();
    void cancelEdit();
    void fieldEdited();
    void focusField(PropertyField field);
    void setLocalValue(const QString &value);
    // Puts value into the field that suits its length, showing that one
    // instead of the other in an edit.
    void putValueInField(const QString &value);
    void chooseVariable(const QString &name);
    void useRawValue();
    void reportPickedValue(const QString &value);
    void refreshDisplay();
    // Places, retargets or removes the swatch and the editor button as the
    // name, the value and the edit mode now ask.
    void syncEditorControls();
    // Removes both; a colour panel that was following the swatch ends its
    // session with a commit for the declaration the row still shows.
    void dropEditorControls();
    bool wantsColorSwatch() const;
    void applyLook();
    std::optional<PropertyField> fieldAt(const QPoint &position) const;

    model::CSSProperty m_property{QString(), QString()};
    bool m_mixed = false;
    model::CSSVariables m_variables;
    bool m_bound = false;
    std::optional<int> m_sharedNameColumn;

    QHBoxLayout *m_toolsLayout = nullptr; // owned by the row's layout
    bool m_takesReturn = false;           // the focus came in an earlier turn
    bool m_editing = false;
    bool m_canceling = false;
    QString m_localName;
    QString m_localValue;
    QString m_editStartName;
    QString m_editStartValue;
    // Set while the row writes its own fields, so that only the user's
    // changes are reported.
    bool m_updatingFields = false;

    // A press that may become a click or a drag.
    std::optional<QPointF> m_pressPosition;
    bool m_dragging = false;

    QWidget *m_nameColumn = nullptr; // owned (child), as are the rest
    ElidedLabel *m_nameLabel = nullptr;
    AutocompleteField *m_nameField = nullptr; // made on the first edit
    ElidedLabel *m_separator = nullptr;
    QWidget *m_valueArea = nullptr;
    ElidedLabel *m_valueLabel = nullptr;
    AutocompleteField *m_valueField = nullptr;
    LongValueField *m_longValueField = nullptr; // made for the first long value
    bool m_editsLongValue = false;              // m_longValueField is the value's field
    QBoxLayout *m_swatchPlace = nullptr;
    QBoxLayout *m_editorButtonPlace = nullptr;
    GlyphButton *m_variableButton = nullptr;
    GlyphButton *m_deleteButton = nullptr;
    QPointer<VariablePickerPopup> m_variablePicker;

    ValueEditorHooks m_hooks;
    ValueEditorControl *m_swatch = nullptr;       // owned (child widget)
    ValueEditorControl *m_editorButton = nullptr; // owned (child widget)
    PickerKind m_editorButtonKind = PickerKind::Flexbox;
    bool m_droppingControls = false;
    bool m_followsPreferences = false;
};

} // namespace velorin::properties
