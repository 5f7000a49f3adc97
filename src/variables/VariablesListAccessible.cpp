/*
 * Answers the questions of assistive technology about the painted rows of the variables list. The
 * list's interface hands out one RowAccessible per position, kept in m_rows, and each of these
 * looks its row up in the model when asked, so it holds a position and the last name read but no
 * row data. That remembered name links the two classes: text() stores it, and tellRenamedRows()
 * compares it with the present one to decide which rows to announce.
 */
#include "VariablesListAccessible.h"

#include "VariablesController.h"
#include "VariablesListModel.h"
#include "VariablesListView.h"

#include "look/Accessibility.h"
#include "workspace/Workspace.h"

namespace velorin::variables {

namespace {

using Kind = VariablesListModel::Kind;

// One row of the list, by its position. A group's header offers to fold
// or unfold its group, as a tap on it does.
class RowAccessible : public velorin::look::accessibility::PaintedItemAccessible, public QAccessibleActionInterface
{
public:
    RowAccessible(VariablesListView *list, int row)
        : PaintedItemAccessible(list)
        , m_row(row)
    {
    }

    int row() const { return m_row; }
    const VariablesListView *list() const { return static_cast<VariablesListView *>(area()); }

    // The interface can outlast its row when the list gets shorter, so the position is checked
    // against the present row count. Other methods rely on this check before they look up the row.
    bool isValid() const override { return list() && m_row < list()->listModel()->rowCount(); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return {};
        m_read = index().data(Qt::AccessibleTextRole).toString();
        return m_read;
    }

    // Whether the name differs from the one read last; then the name is
    // taken as read.
    bool renamedSinceRead()
    {
        if (m_read.isNull() || !isValid())
            return false;
        // Copied first because text() overwrites m_read. After "--gap: 4px" was read and the value
        // became 8px, this call returns true and the next one false, so a change is announced
        // once.
        const QString before = m_read;
        return text(QAccessible::Name) != before;
    }

    QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::NoRole;
        switch (list()->listModel()->row(m_row).kind) {
        case Kind::Header:
            return QAccessible::Heading;
        case Kind::Variable:
            return QAccessible::ListItem;
        case Kind::NoMatches:
            return QAccessible::StaticText;
        }
        return QAccessible::ListItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = shownState(isValid() ? viewportRect() : QRect());
        // A row that is gone passes an empty rect above; this return has to come before the model
        // is asked for a row at m_row.
        if (state.invalid)
            return state;
        const VariablesListView *view = list();
        const VariablesListModel *model = view->listModel();
        switch (model->row(m_row).kind) {
        case Kind::Header:
            state.expandable = true;
            state.expanded = !view->controller()->isCollapsed(model->group(m_row).id);
            // The keyboard stops on a folded group's header, and stays on
            // one it has just unfolded.
            state.focused = view->hasFocus() && view->currentIndex() == index();
            // A folded header is focusable; an open one is so just while it has the focus, which
            // keeps focused from being set without focusable.
            state.focusable = !state.expanded || state.focused;
            break;
        case Kind::Variable:
            state.selectable = true;
            state.focusable = true;
            state.selected =
                view->controller()->workspace()->selectedVariablePropertyId() == model->item(m_row).entry.propertyId;
            state.focused = view->hasFocus() && view->currentIndex() == index();
            break;
        case Kind::NoMatches:
            break;
        }
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The same position can hold a header now and a variable after the model changes, so the
        // kind is looked up at each question, and once more in doAction() before toggling.
        if (type == QAccessible::ActionInterface && isHeader())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return isHeader() ? QStringList{toggleAction()} : QStringList(); }

    void doAction(const QString &action) override
    {
        if (action == toggleAction() && isHeader()) {
            VariablesListView *view = const_cast<VariablesListView *>(list());
            view->toggleGroup(view->listModel()->group(m_row).id);
        }
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    QRect viewportRect() const override { return list()->visualRect(index()); }

private:
    QModelIndex index() const { return list()->listModel()->index(m_row); }
    bool isHeader() const { return isValid() && list()->listModel()->row(m_row).kind == Kind::Header; }

    int m_row;
    mutable QString m_read; // the name last read; null: never read
};

} // namespace

VariablesListAccessible::VariablesListAccessible(VariablesListView *list)
    : PaintedListAccessible(list, QAccessible::List)
{
}

VariablesListAccessible::~VariablesListAccessible() = default;

void VariablesListAccessible::install()
{
    velorin::look::accessibility::installInterface<VariablesListView, VariablesListAccessible>();
}

void VariablesListAccessible::tellRenamedRows()
{
    QList<QAccessibleInterface *> renamed;
    m_rows.forEach([&renamed](QAccessibleInterface *item) {
        if (static_cast<RowAccessible *>(item)->renamedSinceRead())
            renamed.append(item);
    });
    // Sent after the walk, not during it: a reader may respond by asking for rows, and item() goes
    // through m_rows, which forEach() would still be walking.
    for (QAccessibleInterface *item : std::as_const(renamed)) {
        QAccessibleEvent event(item, QAccessible::NameChanged);
        velorin::look::accessibility::send(&event);
    }
}

VariablesListView *VariablesListAccessible::list() const
{
    return static_cast<VariablesListView *>(widget());
}

int VariablesListAccessible::itemCount() const
{
    return list()->listModel()->rowCount();
}

QAccessibleInterface *VariablesListAccessible::item(int position) const
{
    return m_rows.find(position, [&] { return new RowAccessible(list(), position); });
}

int VariablesListAccessible::positionOf(const QAccessibleInterface *item) const
{
    const auto *row = dynamic_cast<const RowAccessible *>(item);
    // Gives -1 for an interface of another type, a row of another list or a position now past the
    // end.
    return row && row->list() == list() && row->isValid() ? row->row() : -1;
}

int VariablesListAccessible::positionAt(const QPoint &point) const
{
    const QModelIndex at = list()->indexAt(point);
    return at.isValid() ? at.row() : -1;
}

int VariablesListAccessible::currentPosition() const
{
    const QModelIndex current = list()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

} // namespace velorin::variables
