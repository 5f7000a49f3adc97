/*
 * Adds a filtered suggestion menu to a line edit and steers it from the keyboard while the focus
 * stays in the field. Typing runs textDidChange(), which selects the first row and shows the menu;
 * arrow keys move m_selectedIndex, and Return takes that row. Row numbers refer to menuRows(),
 * where a non-blank typed text comes first and the matches follow, so the suggestion index is
 * shifted by one whenever that row is there. setMenuShown() is the one place that changes
 * m_menuShown.
 */
#include "AutocompleteField.h"

#include "SuggestionMenu.h"

#include "platform/Text.h"
#include "look/TextFields.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>

#include <utility>

namespace velorin::properties {

namespace {

// Limits the matches only; with the typed text on top the menu can have 13 rows.
constexpr int maximumSuggestions = 12;

} // namespace

AutocompleteField::AutocompleteField(QWidget *parent)
    : QLineEdit(parent)
{
    velorin::look::holdWholeText(this);
    connect(this, &QLineEdit::textChanged, this, &AutocompleteField::textDidChange);
}

AutocompleteField::~AutocompleteField() = default;

void AutocompleteField::setSuggestions(QStringList suggestions)
{
    if (m_suggestions == suggestions)
        return;
    m_suggestions = std::move(suggestions);
    if (isMenuShown())
        refreshMenu();
}

bool AutocompleteField::isMenuShown() const
{
    return m_menuShown;
}

bool AutocompleteField::showsTypedRow() const
{
    return !platform::trimmedSpaces(text()).isEmpty();
}

// Matches anywhere in the suggestion, ignoring case, and keeps the list's order: "or" finds both
// "border" and "color".
QStringList AutocompleteField::filteredSuggestions() const
{
    const QString typed = text();
    if (typed.isEmpty())
        return m_suggestions.mid(0, maximumSuggestions);
    QStringList filtered;
    for (const QString &suggestion : m_suggestions) {
        if (suggestion.contains(typed, Qt::CaseInsensitive)) {
            filtered.append(suggestion);
            if (filtered.size() == maximumSuggestions)
                break;
        }
    }
    return filtered;
}

QStringList AutocompleteField::menuRows() const
{
    QStringList rows;
    if (showsTypedRow())
        rows.append(text());
    rows.append(filteredSuggestions());
    return rows;
}

int AutocompleteField::totalRows() const
{
    return int(menuRows().size());
}

QAbstractItemView *AutocompleteField::menuList() const
{
    return m_menu ? m_menu->list() : nullptr;
}

void AutocompleteField::setMenuShown(bool shown)
{
    // Without suggestions the menu stays closed, whoever asks for it. When there are some but none
    // matches, it still opens with the typed text as its only row.
    if (shown && m_suggestions.isEmpty())
        shown = false;
    // Set before refreshMenu(), which does nothing while the flag is off.
    m_menuShown = shown;
    if (!shown) {
        if (m_menu)
            m_menu->hide();
        return;
    }
    if (!m_menu)
        m_menu = new SuggestionMenu(this);
    refreshMenu();
    m_menu->show();
}

void AutocompleteField::refreshMenu()
{
    if (m_menu && m_menuShown)
        m_menu->refresh();
}

void AutocompleteField::textDidChange()
{
    m_selectedIndex = 0;
    // A suggestion just taken is the answer to the menu: showing the menu
    // again on it would list the same text twice and want another Return.
    setMenuShown(hasFocus() && !m_takingSuggestion);
}

void AutocompleteField::takeSuggestion(const QString &suggestion)
{
    // setText() emits textChanged before it returns, so the flag is up while textDidChange() runs.
    // Putting back the earlier value keeps it right if calls nest.
    const bool taking = std::exchange(m_takingSuggestion, true);
    setText(suggestion);
    m_takingSuggestion = taking;
}

void AutocompleteField::moveSelection(int delta)
{
    const int rows = totalRows();
    if (!m_menuShown || rows == 0)
        return;
    // Stops at both ends instead of wrapping: with three rows, Down on row 2 stays on row 2.
    m_selectedIndex = std::clamp(m_selectedIndex + delta, 0, rows - 1);
    if (m_menu) {
        m_menu->list()->scrollToItem(m_menu->list()->item(m_selectedIndex));
        m_menu->list()->viewport()->update();
    }
}

void AutocompleteField::commitSelection()
{
    if (!m_menuShown)
        return;
    const bool typed = showsTypedRow();
    const QStringList filtered = filteredSuggestions();
    // With "bor" typed, row 0 keeps the text and row 2 is filtered[1]. With an empty field there
    // is no typed row, so row 0 takes the first suggestion.
    const int index = m_selectedIndex - (typed ? 1 : 0);
    setMenuShown(false);
    if (typed && m_selectedIndex == 0)
        return;
    if (index >= 0 && index < filtered.size())
        takeSuggestion(filtered[index]);
}

void AutocompleteField::takeRow(int row)
{
    // Read before anything changes the text, as the rows depend on it. A row outside the list, or
    // one equal to the text, only closes the menu.
    const QStringList rows = menuRows();
    setMenuShown(false);
    if (row >= 0 && row < rows.size() && rows[row] != text())
        takeSuggestion(rows[row]);
}

bool AutocompleteField::event(QEvent *event)
{
    // Tab has to be caught here, because QWidget::event() uses it to move the focus before
    // keyPressEvent() sees it.
    if (m_tabKeys.take(this, event))
        return true;
    return QLineEdit::event(event);
}

void AutocompleteField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const NudgeDirection direction = event->key() == Qt::Key_Up ? NudgeDirection::Up : NudgeDirection::Down;
        std::optional<QString> stepped;
        // Stepping a number goes before moving in the menu, so the arrows reach the menu only when
        // the text cannot be stepped.
        if (m_allowNumericStep)
            stepped = nudgeNumeric(text(), direction, event->modifiers());
        if (stepped)
            setText(*stepped);
        else
            moveSelection(direction == NudgeDirection::Up ? -1 : 1);
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Returning here keeps QLineEdit from emitting returnPressed, so owners learn of this
        // Return through m_onConfirm alone.
        if (m_menuShown) {
            commitSelection();
            if (m_onConfirm)
                m_onConfirm();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        // The first Escape closes the menu and the next one reaches m_onEscape. Both are accepted,
        // so the parent widget does not see them.
        if (m_menuShown)
            setMenuShown(false);
        else if (m_onEscape)
            m_onEscape();
        event->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void AutocompleteField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_selectedIndex = 0;
    setMenuShown(m_showSuggestionsOnFocus);
}

void AutocompleteField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    setMenuShown(false);
}

void AutocompleteField::hideEvent(QHideEvent *event)
{
    QLineEdit::hideEvent(event);
    setMenuShown(false);
}

} // namespace velorin::properties
