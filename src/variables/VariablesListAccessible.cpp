#include "VariablesListAccessible.h"

#include "VariablesController.h"
#include "VariablesListModel.h"
#include "VariablesListView.h"

#include "workspace/Workspace.h"

#include <QPointer>
#include <QWindow>

namespace velorin::variables {

namespace {

using Kind = VariablesListModel::Kind;

// One row of the list, by its position.
class RowAccessible : public QAccessibleInterface
{
public:
    RowAccessible(VariablesListView *list, int row)
        : m_list(list)
        , m_row(row)
    {
    }

    int row() const { return m_row; }
    const VariablesListView *list() const { return m_list; }

    bool isValid() const override { return m_list && m_row < m_list->listModel()->rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return {};
        return index().data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect shown = m_list->visualRect(index());
        return QRect(m_list->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::NoRole;
        switch (m_list->listModel()->row(m_row).kind) {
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
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (!m_list->isVisible())
            state.invisible = true;
        if (!m_list->isVisible() || !m_list->viewport()->rect().intersects(m_list->visualRect(index())))
            state.offscreen = true;
        const VariablesListModel *model = m_list->listModel();
        switch (model->row(m_row).kind) {
        case Kind::Header:
            state.expandable = true;
            state.expanded = !m_list->controller()->isCollapsed(model->group(m_row).id);
            break;
        case Kind::Variable:
            state.selectable = true;
            state.focusable = true;
            state.selected = m_list->controller()->workspace()->selectedVariablePropertyId()
                             == model->item(m_row).entry.propertyId;
            state.focused = m_list->hasFocus() && m_list->currentIndex() == index();
            break;
        case Kind::NoMatches:
            break;
        }
        return state;
    }

private:
    QModelIndex index() const { return m_list->listModel()->index(m_row); }

    QPointer<VariablesListView> m_list;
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

VariablesListAccessible::~VariablesListAccessible()
{
    for (const QAccessible::Id row : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(row);
}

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
    if (const auto found = m_rows.constFind(index); found != m_rows.cend()) {
        if (QAccessibleInterface *row = QAccessible::accessibleInterface(found.value()))
            return row;
    }
    auto *row = new RowAccessible(list(), index);
    m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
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
