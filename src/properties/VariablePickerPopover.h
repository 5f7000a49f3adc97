#pragma once

#include "VariableReferences.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QStandardItemModel;

namespace velorin::properties {

class GlyphButton;

// The searchable list of a stylesheet's custom properties from which a value
// picks one: the title "Variables", a "Filter" field, one row per variable
// (name, value, a colour chip when the value is colour text, a check mark on
// the variable the value refers to now) and, when the presenter offers it
// while a variable is referred to, the footer "Use raw value".
//
// It reports a choice and never closes itself: the presenter turns the
// choice into value text and closes its popup.
class VariablePickerPopover : public QWidget
{
    Q_OBJECT

public:
    // The data of the list's rows besides the name (Qt::DisplayRole).
    enum Role {
        ValueRole = Qt::UserRole + 1,
        ActiveRole, // the row of the variable referred to now
    };

    // variables: in the order listed, each name once. offersRawValue: the
    // footer is shown when this is set and activeVarName is present.
    VariablePickerPopover(QList<VariableChoice> variables, std::optional<QString> activeVarName, bool offersRawValue,
                          QWidget *parent = nullptr);

    // The variables listed for the current search text: all of them while it
    // is blank (spaces and tabs only), else those whose name or value
    // contains it, trimmed, ignoring letter case, in the given order.
    QList<VariableChoice> filtered() const;

    QLineEdit *searchField() const { return m_search; }
    QListView *listView() const { return m_list; }
    // "No variables" or "No matches" while nothing is listed, else empty.
    QString emptyMessage() const;
    bool showsRawValueButton() const;
    QAbstractButton *rawValueButton() const { return m_rawValue; }
    QAbstractButton *clearButton() const;

Q_SIGNALS:
    void variableChosen(const QString &name);
    void rawValueRequested();

private:
    void refilter();

    QList<VariableChoice> m_variables;
    std::optional<QString> m_activeVarName;
    QLineEdit *m_search = nullptr; // owned (child), as are the rest
    GlyphButton *m_clear = nullptr;
    QListView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
    QLabel *m_empty = nullptr;
    QAbstractButton *m_rawValue = nullptr;
};

} // namespace velorin::properties
