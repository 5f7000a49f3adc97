/*
 * Presents the sidebar tree to assistive technology as one flat run of children: the column
 * header, then the rows now shown, top to bottom. rows() caches that order together with a map
 * from index to position, and the position lookups call it before they read the map. Signals from
 * the view and the model, connected in watch(), only mark the cache stale, so the next question
 * pays for the rebuild. Row interfaces are made when asked for and kept by persistent index. They
 * read text, state and geometry from the model and view at each call.
 */
#include "SidebarTreeAccessible.h"

#include "SidebarTreeView.h"

#include "look/PaintedItemAccessible.h"

#include <QHeaderView>
#include <QWindow>

namespace velorin::sidebar {

namespace {

// The tree's column header, child 0 of the tree as QTreeView counts its
// children, shown or not.
class HeaderAccessible : public look::accessibility::PaintedItemAccessible
{
public:
    explicit HeaderAccessible(SidebarTreeView *tree)
        : PaintedItemAccessible(tree)
    {
    }

    bool isValid() const override { return tree(); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !tree() || !tree()->model())
            return {};
        return tree()->model()->headerData(0, Qt::Horizontal).toString();
    }
    QRect rect() const override
    {
        // isHidden() is true only for a header that was itself hidden, not for one whose window is
        // not shown yet.
        if (!tree() || tree()->header()->isHidden())
            return {};
        const QHeaderView *header = tree()->header();
        // Mapped to the screen, as QAccessibleInterface::rect() requires.
        return QRect(header->mapToGlobal(QPoint(0, 0)), header->size());
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!tree()) {
            state.invalid = true;
            return state;
        }
        // Unlike isHidden(), isVisible() is also false while a parent widget is hidden.
        state.invisible = !tree()->header()->isVisible();
        state.offscreen = state.invisible;
        return state;
    }

protected:
    // Unused: the header lies beside the viewport, not in it.
    QRect viewportRect() const override { return {}; }

private:
    SidebarTreeView *tree() const { return static_cast<SidebarTreeView *>(area()); }
};

// One row of the tree, found by its model index, so it follows the row
// when rows come or go above it and turns invalid when it goes itself. A
// folder with something in it offers to fold or unfold.
class RowAccessible : public look::accessibility::PaintedItemAccessible, public QAccessibleActionInterface
{
public:
    RowAccessible(SidebarTreeView *tree, const QModelIndex &index)
        : PaintedItemAccessible(tree)
        , m_index(index)
    {
    }

    const QPersistentModelIndex &index() const { return m_index; }

    // The model is compared too: after the view is given another model, an index into the old one
    // can still be valid but is no longer a row of this tree.
    bool isValid() const override { return tree() && m_index.isValid() && m_index.model() == tree()->model(); }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: {
            const QString spoken = m_index.data(Qt::AccessibleTextRole).toString();
            // A model without a spoken text for the row still gets a name, the one displayed.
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
        // Leaves before the view is touched, since tree() may be null here.
        if (!isValid())
            return shownState({});
        const SidebarTreeView *view = tree();
        QAccessible::State state = shownState(view->visualRect(m_index));
        // Files are selected; folders, though not selected, take the
        // keyboard as files do.
        state.selectable = m_index.flags().testFlag(Qt::ItemIsSelectable);
        state.focusable = m_index.flags().testFlag(Qt::ItemIsEnabled);
        if (const QItemSelectionModel *selection = view->selectionModel())
            state.selected = selection->isSelected(m_index);
        // Where the keyboard is, only while the tree has it.
        state.focused = view->hasFocus() && view->currentIndex() == m_index;
        // A file or an empty folder gets none of these three flags, so it is not announced as
        // collapsed.
        if (m_index.model()->hasChildren(m_index)) {
            state.expandable = true;
            state.expanded = view->isExpanded(m_index);
            state.collapsed = !state.expanded;
        }
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the caller turns the void pointer straight back into a
        // QAccessibleActionInterface, which is the second base and so lies at another address than
        // this. The answer follows the row: a folder that loses its last entry stops offering the
        // action.
        if (type == QAccessible::ActionInterface && isFoldable())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return isFoldable() ? QStringList{toggleAction()} : QStringList(); }
    void doAction(const QString &action) override
    {
        // Tested again because the row may have gone or become empty since the action names were
        // read. The view then emits expanded() or collapsed(), which marks the cached rows stale.
        if (action == toggleAction() && isFoldable())
            tree()->setExpanded(m_index, !tree()->isExpanded(m_index));
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    // Empty for a row inside a folded folder, which has no place in the view.
    QRect viewportRect() const override { return tree()->visualRect(m_index); }

private:
    SidebarTreeView *tree() const { return static_cast<SidebarTreeView *>(area()); }
    bool isFoldable() const { return isValid() && m_index.model()->hasChildren(m_index); }

    // Persistent, because an interface outlives single model changes and a plain index would not.
    QPersistentModelIndex m_index;
};

} // namespace

SidebarTreeAccessible::SidebarTreeAccessible(SidebarTreeView *tree)
    : PaintedListAccessible(tree, QAccessible::Tree)
{
}

SidebarTreeAccessible::~SidebarTreeAccessible() = default;

void SidebarTreeAccessible::install()
{
    look::accessibility::installInterface<SidebarTreeView, SidebarTreeAccessible>();
}

SidebarTreeView *SidebarTreeAccessible::tree() const
{
    return static_cast<SidebarTreeView *>(widget());
}

void SidebarTreeAccessible::watch(QAbstractItemModel *model) const
{
    // Replacing the context object drops every connection made with the old one, so a former model
    // no longer reaches this cache. The lambda captures this, and the connections end with the
    // context.
    m_watcher = std::make_unique<QObject>();
    m_model = model;
    m_rowsValid = false;
    const auto invalidate = [this] { m_rowsValid = false; };
    QObject *context = m_watcher.get();
    // Folding changes which rows are shown without a signal from the model, so the view is watched
    // as well, even when it has no model.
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
    // dataChanged() is not needed: only the order of the rows is cached, not their contents.
    QObject::connect(model, &QAbstractItemModel::modelReset, context, invalidate);
}

// The reference is to the cache itself, and its plain indexes hold only until the model changes,
// so callers should use it at once and not store it.
const QList<QModelIndex> &SidebarTreeAccessible::rows() const
{
    QAbstractItemModel *model = tree()->model();
    // The model is compared at each call, so a new one is noticed here. Without a watcher the
    // first call connects even if the models compare equal.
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

int SidebarTreeAccessible::itemCount() const
{
    return int(rows().size());
}

QAccessibleInterface *SidebarTreeAccessible::item(int position) const
{
    // position must lie between 0 and itemCount() - 1, as it indexes the list directly.
    return rowInterface(rows()[position]);
}

QAccessibleInterface *SidebarTreeAccessible::leading(int) const
{
    return m_header.find(0, [this] { return new HeaderAccessible(tree()); });
}

int SidebarTreeAccessible::indexOfLeading(const QAccessibleInterface *child) const
{
    // The cast gives null for a row or a null child, hence -1.
    return dynamic_cast<const HeaderAccessible *>(child) ? 0 : -1;
}

QAccessibleInterface *SidebarTreeAccessible::rowInterface(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    // The map holds column 0 only, so an index from another column is brought there first.
    const QModelIndex row = index.siblingAtColumn(0);
    // Called for its effect: it brings m_positions up to date before the lookup.
    rows();
    // A row inside a folded folder exists in the model but has no position, so it gets no
    // interface.
    if (!m_positions.contains(row))
        return nullptr;
    return m_items.find(QPersistentModelIndex(row), [&]() -> QAccessibleInterface * {
        m_items.dropIfMany(m_rows.size(), [this](const QPersistentModelIndex &item) {
            // Marks as droppable the interfaces whose row was removed or now lies in a folded
            // folder; rows still shown keep theirs.
            return !item.isValid() || !m_positions.contains(QModelIndex(item));
        });
        return new RowAccessible(tree(), row);
    });
}

int SidebarTreeAccessible::positionOf(const QAccessibleInterface *item) const
{
    const auto *row = dynamic_cast<const RowAccessible *>(item);
    if (!row)
        return -1;
    rows();
    // A removed row's index has turned invalid and is not in the map, so it gives -1, as does a
    // row folded away.
    return m_positions.value(QModelIndex(row->index()), -1);
}

int SidebarTreeAccessible::positionAt(const QPoint &point) const
{
    const QModelIndex at = tree()->indexAt(point);
    rows();
    // Empty space below the last row has no index and gives -1.
    return at.isValid() ? m_positions.value(at.siblingAtColumn(0), -1) : -1;
}

int SidebarTreeAccessible::currentPosition() const
{
    const QModelIndex current = tree()->currentIndex();
    rows();
    // The current row may lie in a folded folder, which also gives -1.
    return current.isValid() ? m_positions.value(current.siblingAtColumn(0), -1) : -1;
}

} // namespace velorin::sidebar
