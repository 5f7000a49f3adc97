#include "SidebarTreeAccessible.h"

#include "SidebarTreeView.h"

#include "look/PaintedItemAccessible.h"

#include <QHeaderView>
#include <QWindow>

namespace velorin::sidebar {

namespace {

// Row interfaces kept for rows gone before they are dropped: a sweep runs
// when there are this many, or twice as many as shown rows.
constexpr qsizetype itemSweepMinimum = 64;

// The tree's column header, child 0 of the tree as QTreeView counts its
// children, shown or not.
class HeaderAccessible : public QAccessibleInterface
{
public:
    explicit HeaderAccessible(SidebarTreeView *tree)
        : m_tree(tree)
    {
    }

    bool isValid() const override { return m_tree; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_tree ? m_tree->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_tree ? QAccessible::queryAccessibleInterface(m_tree) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !m_tree || !m_tree->model())
            return {};
        return m_tree->model()->headerData(0, Qt::Horizontal).toString();
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        if (!m_tree || m_tree->header()->isHidden())
            return {};
        const QHeaderView *header = m_tree->header();
        return QRect(header->mapToGlobal(QPoint(0, 0)), header->size());
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_tree) {
            state.invalid = true;
            return state;
        }
        state.invisible = !m_tree->header()->isVisible();
        return state;
    }

private:
    QPointer<SidebarTreeView> m_tree;
};

// One row of the tree, found by its model index, so it follows the row
// when rows come or go above it and turns invalid when it goes itself.
class RowAccessible : public look::accessibility::PaintedItemAccessible
{
public:
    RowAccessible(SidebarTreeView *tree, const QModelIndex &index)
        : PaintedItemAccessible(tree)
        , m_index(index)
    {
    }

    const QPersistentModelIndex &index() const { return m_index; }

    bool isValid() const override { return tree() && m_index.isValid() && m_index.model() == tree()->model(); }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: {
            const QString spoken = m_index.data(Qt::AccessibleTextRole).toString();
            return spoken.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : spoken;
        }
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QAccessible::State state() const override
    {
        if (!isValid())
            return shownState({});
        const SidebarTreeView *view = tree();
        QAccessible::State state = shownState(view->visualRect(m_index));
        if (m_index.flags() & Qt::ItemIsSelectable) {
            state.selectable = true;
            state.focusable = true;
        }
        if (const QItemSelectionModel *selection = view->selectionModel())
            state.selected = selection->isSelected(m_index);
        // Where the keyboard is, only while the tree has it.
        state.focused = view->hasFocus() && view->currentIndex() == m_index;
        if (m_index.model()->hasChildren(m_index)) {
            state.expandable = true;
            state.expanded = view->isExpanded(m_index);
            state.collapsed = !state.expanded;
        }
        return state;
    }

protected:
    QRect viewportRect() const override { return tree()->visualRect(m_index); }

private:
    SidebarTreeView *tree() const { return static_cast<SidebarTreeView *>(area()); }

    QPersistentModelIndex m_index;
};

QAccessibleInterface *treeFactory(const QString &, QObject *object)
{
    if (auto *tree = qobject_cast<SidebarTreeView *>(object))
        return new SidebarTreeAccessible(tree);
    return nullptr;
}

} // namespace

SidebarTreeAccessible::SidebarTreeAccessible(SidebarTreeView *tree)
    : QAccessibleWidget(tree, QAccessible::Tree)
{
}

SidebarTreeAccessible::~SidebarTreeAccessible()
{
    for (const QAccessible::Id item : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(item);
    if (m_header)
        QAccessible::deleteAccessibleInterface(m_header);
}

void SidebarTreeAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(treeFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

SidebarTreeView *SidebarTreeAccessible::tree() const
{
    return static_cast<SidebarTreeView *>(widget());
}

void SidebarTreeAccessible::watch(QAbstractItemModel *model) const
{
    m_watcher = std::make_unique<QObject>();
    m_model = model;
    m_rowsValid = false;
    const auto invalidate = [this] { m_rowsValid = false; };
    QObject *context = m_watcher.get();
    QObject::connect(tree(), &QTreeView::expanded, context, invalidate);
    QObject::connect(tree(), &QTreeView::collapsed, context, invalidate);
    if (!model)
        return;
    // Before and after each change: a question asked in between would
    // otherwise keep the rows as they were.
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, context, invalidate);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, context, invalidate);
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, context, invalidate);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, invalidate);
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved, context, invalidate);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, context, invalidate);
    QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, context, invalidate);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, context, invalidate);
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, context, invalidate);
    QObject::connect(model, &QAbstractItemModel::modelReset, context, invalidate);
}

const QList<QModelIndex> &SidebarTreeAccessible::rows() const
{
    QAbstractItemModel *model = tree()->model();
    if (!m_watcher || model != m_model)
        watch(model);
    if (m_rowsValid)
        return m_rows;
    m_rows.clear();
    m_positions.clear();
    if (model) {
        // In the order QTreeView shows them: its own events count rows so.
        for (QModelIndex index = model->index(0, 0, tree()->rootIndex()); index.isValid();
             index = tree()->indexBelow(index)) {
            m_positions.insert(index, int(m_rows.size()));
            m_rows.append(index);
        }
    }
    m_rowsValid = true;
    return m_rows;
}

int SidebarTreeAccessible::childCount() const
{
    return 1 + int(rows().size());
}

QAccessibleInterface *SidebarTreeAccessible::child(int index) const
{
    if (index == 0) {
        if (QAccessibleInterface *header = m_header ? QAccessible::accessibleInterface(m_header) : nullptr)
            return header;
        auto *header = new HeaderAccessible(tree());
        m_header = QAccessible::registerAccessibleInterface(header);
        return header;
    }
    const QList<QModelIndex> &shown = rows();
    if (index < 1 || index > shown.size())
        return nullptr;
    return rowInterface(shown[index - 1]);
}

QAccessibleInterface *SidebarTreeAccessible::rowInterface(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const QModelIndex row = index.siblingAtColumn(0);
    rows();
    if (!m_positions.contains(row))
        return nullptr;
    if (const auto found = m_items.constFind(row); found != m_items.cend()) {
        if (QAccessibleInterface *item = QAccessible::accessibleInterface(found.value()))
            return item;
    }
    if (m_items.size() >= std::max(itemSweepMinimum, 2 * m_rows.size()))
        dropGoneRows();
    auto *item = new RowAccessible(tree(), row);
    m_items.insert(row, QAccessible::registerAccessibleInterface(item));
    return item;
}

void SidebarTreeAccessible::dropGoneRows() const
{
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (!it.key().isValid() || !m_positions.contains(QModelIndex(it.key()))) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
}

int SidebarTreeAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    if (m_header && QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child)) == m_header)
        return 0;
    if (const auto *row = dynamic_cast<const RowAccessible *>(child)) {
        rows();
        const int position = m_positions.value(QModelIndex(row->index()), -1);
        return position < 0 ? -1 : position + 1;
    }
    return -1;
}

QAccessibleInterface *SidebarTreeAccessible::childAt(int x, int y) const
{
    const QPoint position = tree()->viewport()->mapFromGlobal(QPoint(x, y));
    return rowInterface(tree()->indexAt(position));
}

QAccessibleInterface *SidebarTreeAccessible::focusChild() const
{
    if (tree()->hasFocus()) {
        if (QAccessibleInterface *current = rowInterface(tree()->currentIndex()))
            return current;
    }
    return QAccessibleWidget::focusChild();
}

QAccessible::State SidebarTreeAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The keyboard is on one row: that row says so, not the tree too.
    if (state.focused && rowInterface(tree()->currentIndex()))
        state.focused = false;
    return state;
}

} // namespace velorin::sidebar
