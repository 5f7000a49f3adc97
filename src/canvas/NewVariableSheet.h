#pragma once

#include "SheetDialog.h"

class QLineEdit;

namespace velorin::canvas {

class ComboBox;

// The sheet in which a custom property is added: its name, its value and
// the selector of the ruleset that receives it. The texts belong to its
// presenter (setTexts(), the edited signals).
//
// "Add" (and Return in the value field) is enabled while isValid(). Return
// and Tab in the name field move to the value field and never commit; Tab
// in the ruleset box moves to the name field. Escape and "Cancel" cancel.
// The ruleset box is left out when there are no selectors to offer, and
// the caret then starts in the name field. A choice inside an @media block
// shows its condition in the list, so that repeated selectors can be told
// apart; picked, it puts only the selector into the box.

class NewVariableSheet : public SheetDialog
{
    Q_OBJECT

public:
    // rulesetSelectors: the ruleset box's choices, as given (repeats too);
    // mediaQueries: the media condition of each (empty, or left out, for
    // none).
    explicit NewVariableSheet(const QStringList &rulesetSelectors, QWidget *parent = nullptr);
    NewVariableSheet(const QStringList &rulesetSelectors, const QStringList &mediaQueries, QWidget *parent);
    ~NewVariableSheet() override;

    void setTexts(const QString &name, const QString &value, const QString &selector);

    // Valid when, trimmed of spaces and tabs, the value is not empty and
    // the name with "--" put in front (unless it starts so) is longer than
    // two characters as the user sees them.
    static bool isValid(QStringView name, QStringView value);

    ComboBox *rulesetBox() const { return m_ruleset; } // null without choices
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *valueField() const { return m_value; }
    QPushButton *addButton() const { return primaryButton(); }

Q_SIGNALS:
    void nameEdited(const QString &name);
    void valueEdited(const QString &value);
    void selectorEdited(const QString &selector);
    // A choice of the list was picked (its index), by the pointer or by the
    // arrow keys.
    void rulesetChosen(int index);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool canCommit() const override;

private:
    ComboBox *m_ruleset = nullptr; // owned (children), as are the fields
    QLineEdit *m_name = nullptr;
    QLineEdit *m_value = nullptr;
};

} // namespace velorin::canvas
