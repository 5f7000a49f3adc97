#include "VariablesListAccessible.h"

#include "VariablesController.h"
#include "VariablesListModel.h"
#include "VariablesListView.h"

#include "workspace/Workspace.h"

namespace velorin::variables {

namespace {

using Kind = VariablesListModel::Kind;

// One row of the list, by its position.
class RowAccessible : public velorin::look::accessibility::PaintedItemAccessible
{
public:
    RowAccessible(VariablesListView *list, int row)
        : PaintedItemAccessible(list)
        , m_row(row)
    {
    }

    int row() const { return m_row; }
    const VariablesListView *list() const { return static_cast<VariablesListView *>(area()); }

    bool isValid() const override { return list() && m_row < list()->listModel()->rowCount(); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return {};
        return index().data(Qt::AccessibleTextRole).toString();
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
        if (state.invalid)
            return state;
        const VariablesListView *view = list();
        const VariablesListModel *model = view->listModel();
        switch (model->row(m_row).kind) {
        case Kind::Header:
            state.expandable = true;
            state.expanded = !view->controller()->isCollapsed(model->group(m_row).id);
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

protected:
    QRect viewportRect() const override { return list()->visualRect(index()); }

private:
    QModelIndex index() const { return list()->listModel()->index(m_row); }

    int m_row;
};

QAccessibleInterface *listFactory(const QString &, QObject *object)
{
    if (auto *list = qobject_cast<VariablesListView *>(object))
        return new VariablesListAccessible(list);
    return nullptr;
}

} // namespace

VariablesListAccessible::VariablesListAccessible(VariablesListView *list)
    : QAccessibleWidget(list, QAccessible::List)
{
}

VariablesListAccessible::~VariablesListAccessible() = default;

void VariablesListAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(listFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

VariablesListView *VariablesListAccessible::list() const
{
    return static_cast<VariablesListView *>(widget());
}

int VariablesListAccessible::childCount() const
{
    return list()->listModel()->rowCount();
}

QAccessibleInterface *VariablesListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return m_rows.find(index, [&] { return new RowAccessible(list(), index); });
}

int VariablesListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *row = dynamic_cast<const RowAccessible *>(child);
    return row && row->list() == list() && row->isValid() ? row->row() : -1;
}

QAccessibleInterface *VariablesListAccessible::childAt(int x, int y) const
{
    const QModelIndex at = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    return at.isValid() ? child(at.row()) : nullptr;
}

QAccessibleInterface *VariablesListAccessible::focusChild() const
{
    if (list()->hasFocus() && list()->currentIndex().isValid())
        return child(list()->currentIndex().row());
    return QAccessibleWidget::focusChild();
}

QAccessible::State VariablesListAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The keyboard is on one variable: that row says so, not the list too.
    if (state.focused && list()->currentIndex().isValid())
        state.focused = false;
    return state;
}

} // namespace velorin::variables
