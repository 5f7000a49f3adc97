#pragma once

#include "FieldTabKeys.h"

#include "NumericNudge.h"

#include <QLineEdit>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractItemView;

namespace velorin::properties {

class SuggestionMenu;

// The one-line field in which property names and values are typed, with a
// menu of suggestions below it. The menu never takes the keyboard focus from
// the field: the field keeps every key and drives the menu.
//
// Rows of the menu, numbered from 0: while the text trimmed of spaces is not
// empty, row 0 repeats the typed text; then come the suggestions that
// contain the text (ignoring letter case; all of them while the text is
// empty), in the given order, at most 12. The menu shows when the field gains
// the focus (if showSuggestionsOnFocus) and on every change of the text while
// the field has the focus, each time with row 0 highlighted, except when
// the change is a suggestion taken from it; it hides when the field loses
// the focus, on Escape or Return, and on a click on a row. With no
// suggestions at all it never shows.
//
// Keys:
//  - Up, Down: step the first number of the text when numeric stepping is on
//    and the text has one (see nudgeNumeric()); otherwise move the highlight
//    while the menu is shown (clamped, no wrap). Always taken.
//  - Return: with the menu shown, takes the highlighted row (the typed-text
//    row keeps the text), leaves the menu hidden and then runs onConfirm;
//    with the menu hidden the key is left to QLineEdit, which emits
//    returnPressed(). So a suggestion takes one Return, and the next one is
//    the field's own.
//  - Escape: with the menu shown, hides it; otherwise runs onEscape. Always
//    taken.
//  - Tab, Shift+Tab (with any other modifier): run onTab or onShiftTab on the
//    next turn of the event loop when set; without one the key moves the
//    focus as usual.
// A click on a row puts that row's text into the field and hides the menu,
// without onConfirm.
class AutocompleteField : public QLineEdit
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    explicit AutocompleteField(QWidget *parent = nullptr);
    ~AutocompleteField() override;

    const QStringList &suggestions() const { return m_suggestions; }
    void setSuggestions(QStringList suggestions);
    void setShowSuggestionsOnFocus(bool show) { m_showSuggestionsOnFocus = show; }
    void setAllowNumericStep(bool allow) { m_allowNumericStep = allow; }
    void setOnConfirm(Action action) { m_onConfirm = std::move(action); }
    void setOnEscape(Action action) { m_onEscape = std::move(action); }
    void setOnTab(Action action) { m_tabKeys.onTab = std::move(action); }
    void setOnShiftTab(Action action) { m_tabKeys.onShiftTab = std::move(action); }

    bool isMenuShown() const;
    int selectedIndex() const { return m_selectedIndex; }
    // The suggestions the menu lists for the current text.
    QStringList filteredSuggestions() const;
    bool showsTypedRow() const;
    // The menu's rows as shown (for tests and the menu itself).
    QStringList menuRows() const;
    QAbstractItemView *menuList() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class SuggestionMenu;

    void textDidChange();
    void setMenuShown(bool shown);
    void refreshMenu();
    void moveSelection(int delta);
    void commitSelection();
    void takeRow(int row);
    // Puts a suggestion into the field without showing the menu again.
    void takeSuggestion(const QString &suggestion);
    int totalRows() const;

    QStringList m_suggestions;
    bool m_showSuggestionsOnFocus = true;
    bool m_allowNumericStep = false;
    Action m_onConfirm;
    Action m_onEscape;
    FieldTabKeys m_tabKeys;

    bool m_menuShown = false;
    bool m_takingSuggestion = false;
    int m_selectedIndex = 0;
    SuggestionMenu *m_menu = nullptr; // owned (a child window), made on first show
};

} // namespace velorin::properties
