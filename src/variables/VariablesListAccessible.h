#pragma once

#include "look/PaintedItemAccessible.h"

namespace velorin::variables {

class VariablesListView;

// What assistive technology reads of the variables list: a list whose
// children are its rows in order (child i is row i, as the list view's own
// focus and selection events count them). A group's header is a heading
// named by its selector, expandable and expanded while its group is open;
// a variable is a list item named "name: value", selectable, selected while
// it is the selected variable and focused where the keyboard stands while
// the list has the focus (then the list itself does not say it is
// focused); the line that says a search found nothing is a label.
class VariablesListAccessible : public velorin::look::accessibility::PaintedListAccessible
{
public:
    explicit VariablesListAccessible(VariablesListView *list);
    ~VariablesListAccessible() override;

    // Makes QAccessible ask this class for every VariablesListView; once per
    // process, later calls do nothing.
    static void install();

    // Tells a screen reader of each row asked about before whose name has
    // changed since (a renamed variable, a new value, another variable in
    // its place), as one that keeps names would read it stale.
    void tellRenamedRows();

protected:
    int itemCount() const override;
    QAccessibleInterface *item(int position) const override;
    int positionOf(const QAccessibleInterface *item) const override;
    int positionAt(const QPoint &point) const override;
    int currentPosition() const override;

private:
    VariablesListView *list() const;

    // The registered interface of each row asked about; a row's interface
    // reads the row afresh at every question.
    mutable velorin::look::accessibility::PaintedItemRegistry<int> m_rows;
};

} // namespace velorin::variables
