#pragma once

#include "ValueEditorHooks.h"
#include "VariableReferences.h"

#include "model/CSSRuleset.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace velorin::properties {

class AutocompleteField;
class ElidedLabel;
class GlyphButton;
class VariablePickerPopup;

// The row in which a new declaration is typed: a name field over the known
// property names, ":", a value field over the values known for that name,
// the variable button, the commit mark and the cancel mark. The panel owns
// both texts (setTexts() from the panel, nameEdited()/valueEdited() to it);
// the row only reports the user's decision.
//
// Keys: Return in the name field (after the menu took its row, if shown)
// moves to the value field; Return in the value field with its menu hidden
// commits and continues; Escape in either field with its menu hidden, or
// anywhere in the row, cancels. In the value field, Tab and Shift+Tab open
// the pickers that fit the typed name in turn while the value is blank
// (colour, flexbox, box-shadow, variable; the first three once their
// editors are handed in), and Tab commits and continues once it holds text.
// A picker opened from the keyboard, and the colour swatch's popover however
// it was opened, give the keyboard back to the value field when they close.
//
// With the editors handed in, a colour or custom property gets the colour
// swatch before the value field, and a flexbox or box-shadow property the
// editor's button before the commit mark; every value they set replaces the
// typed value.
//
// The name field takes the focus when the row is first shown.
//
// Assistive technology reads the row as "New Property", its fields as "New
// property name" and "New property value", and its buttons by what they do.
class AddPropertyRow : public QWidget
{
    Q_OBJECT

public:
    enum class Pick { Color, Flexbox, BoxShadow, Variable };

    explicit AddPropertyRow(QWidget *parent = nullptr);
    ~AddPropertyRow() override;

    void setTexts(const QString &name, const QString &value);
    QString name() const;
    QString value() const;
    void setVariables(const model::CSSVariables &variables);
    // The name column the declaration rows above share, which the name field
    // lines up with (widening for a longer name typed); none: a column of
    // the rows' first width.
    void setSharedNameColumnWidth(std::optional<int> width);
    void setValueEditorHooks(const ValueEditorHooks &hooks);

    AutocompleteField *nameField() const { return m_nameField; }
    AutocompleteField *valueField() const { return m_valueField; }
    GlyphButton *variableButton() const { return m_variableButton; }
    GlyphButton *commitButton() const { return m_commitButton; }
    GlyphButton *cancelButton() const { return m_cancelButton; }
    // The colour swatch and the flexbox or box-shadow button while shown.
    QWidget *colorSwatch() const;
    QWidget *editorButton() const;
    VariablePickerPopup *variablePicker() const;

    // The variables offered for the typed name, and the one the typed value
    // refers to.
    QList<VariableChoice> compatibleVariables() const;
    std::optional<QString> activeVarName() const;
    // The picks Tab cycles through for the typed name, in cycle order.
    QList<Pick> availablePicks() const;
    // Position in availablePicks() of the pick opened last; -1 before the
    // first (and again after every change of the name).
    int currentPickerIndex() const { return m_currentPickerIndex; }

    // Moves the keyboard into the row: its name field while the name is
    // blank, else its value field.
    void takeKeyboard();

    // Tab (forward) and Shift+Tab in the value field.
    void openPickerForCurrentProperty(bool forward);
    // The variable picker below the value field (from the keyboard) or at
    // the pointer (from the button).
    void openVariablePicker(bool fromKeyboard);

Q_SIGNALS:
    void nameEdited(const QString &name);
    void valueEdited(const QString &value);
    void commitRequested();
    void commitAndContinueRequested();
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The name field yields to the value as the declaration rows' name
    // column does.
    void fitNameField();
    void nameChanged();
    void valueChanged();
    void setValue(const QString &value);
    void returnFocusToValue();
    void closeVariablePicker();
    void refreshTools();
    void syncEditorControls();
    bool offersColor() const;
    void applyLook();

    ValueEditorHooks m_hooks;
    model::CSSVariables m_variables;
    int m_currentPickerIndex = -1;
    int m_picksOpened = 0; // since the value field last moved on or the name changed
    bool m_shownOnce = false;
    bool m_updatingFields = false;
    std::optional<int> m_sharedNameColumn;

    AutocompleteField *m_nameField = nullptr; // owned (child), as are the rest
    AutocompleteField *m_valueField = nullptr;
    ElidedLabel *m_separator = nullptr;
    QBoxLayout *m_toolsLayout = nullptr; // owned by the row's layout
    QBoxLayout *m_swatchPlace = nullptr;
    QBoxLayout *m_editorButtonPlace = nullptr;
    ValueEditorControl *m_swatch = nullptr;       // owned (child widget)
    ValueEditorControl *m_editorButton = nullptr; // owned (child widget)
    PickerKind m_editorButtonKind = PickerKind::Flexbox;
    bool m_droppingControls = false;
    GlyphButton *m_variableButton = nullptr;
    GlyphButton *m_commitButton = nullptr;
    GlyphButton *m_cancelButton = nullptr;
    // The variable picker opened last; closing it through the cycle does not
    // hand the focus back (the next pick takes it).
    QPointer<VariablePickerPopup> m_variablePicker;
    QMetaObject::Connection m_variablePickerClosed;
};

} // namespace velorin::properties
