#pragma once

#include <QFrame>

class QLabel;
class QListWidget;

namespace velorin::properties {

class AutocompleteField;

// The suggestion menu below an AutocompleteField: a window of its own that
// is never activated, so the field keeps the keyboard focus; its rows take
// clicks only. The field decides what it lists and which row is highlighted.
class SuggestionMenu : public QFrame
{
    Q_OBJECT

public:
    explicit SuggestionMenu(AutocompleteField *field);

    QListWidget *list() const { return m_list; }
    void refresh();
    void place();

private:
    void followPalette();

    class Delegate;

    AutocompleteField *m_field;    // not owned (the parent)
    QListWidget *m_list = nullptr; // owned (child)
    QLabel *m_empty = nullptr;     // owned (child)
};

} // namespace velorin::properties
