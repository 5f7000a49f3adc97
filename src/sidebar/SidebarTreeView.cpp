#include "SidebarTreeView.h"

#include "SidebarDelegate.h"
#include "SidebarModel.h"
#include "SidebarTreeAccessible.h"

#include "look/Accessibility.h"
#include "platform/MainQueue.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QProxyStyle>

namespace velorin::sidebar {

namespace {

// The delegate paints the selection as a rounded shape inside the row; the
// style must not fill the indentation to the left of it as well.
class SidebarTreeStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ItemView_ShowDecorationSelected)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelItemViewRow)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

SidebarTreeView::SidebarTreeView(QWidget *parent)
    : QTreeView(parent)
{
    // Before anything that may ask for the tree's interface (a name set
    // while a screen reader listens does): Qt keeps the first one it makes.
    SidebarTreeAccessible::install();
    auto *style = new SidebarTreeStyle;
    style->setParent(this);
    setStyle(style);
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setIndentation(14);
    setAnimated(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // A drop anywhere on a row goes to that row (its folder), never "between"
    // rows by the edges.
    setDragDropOverwriteMode(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setStretchLastSection(true);
}

void SidebarTreeView::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event);
    // Qt tells of the tree taking the focus after this handler returns; the
    // row the keyboard is on, which is what says focused, is told of after
    // that, on the next turn.
    if (look::accessibility::isListening())
        platform::postToMain(this, [this] { announceCurrentRow(); });
}

void SidebarTreeView::announceCurrentRow()
{
    if (!hasFocus())
        return;
    auto *tree = dynamic_cast<SidebarTreeAccessible *>(QAccessible::queryAccessibleInterface(this));
    QAccessibleInterface *row = tree ? tree->rowInterface(currentIndex()) : nullptr;
    if (!row)
        return;
    QAccessibleEvent event(row, QAccessible::Focus);
    look::accessibility::send(&event);
}

void SidebarTreeView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    if (!model)
        return;
    // Every folder starts expanded; a folder that reappears under a new
    // path is a new entry and starts expanded again.
    connect(model, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
    expandAll();
}

void SidebarTreeView::setSidebarDelegate(SidebarDelegate *delegate)
{
    m_delegate = delegate;
    setItemDelegate(delegate);
}

bool SidebarTreeView::isShown(const QModelIndex &index) const
{
    if (!index.isValid())
        return false;
    for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
        if (!isExpanded(ancestor))
            return false;
    }
    return true;
}

QItemSelectionModel::SelectionFlags SidebarTreeView::selectionCommand(const QModelIndex &index,
                                                                      const QEvent *event) const
{
    // A folder row cannot be selected, and pressing one must not clear the
    // selected file either.
    if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable))
        return QItemSelectionModel::NoUpdate;
    // The view makes a row's rename field current when the field takes the
    // keyboard from it; renaming a row (from its menu, say) must not select
    // that row and switch the window to its file.
    if (!event && index.isValid() && isPersistentEditorOpen(index))
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

void SidebarTreeView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTreeView::rowsInserted(parent, start, end);
    expandFolders(parent, start, end);
}

void SidebarTreeView::expandFolders(const QModelIndex &parent, int start, int end)
{
    QAbstractItemModel *itemModel = model();
    for (int row = start; row <= end; ++row) {
        const QModelIndex index = itemModel->index(row, 0, parent);
        if (itemModel->rowCount(index) == 0)
            continue;
        expand(index);
        expandFolders(index, 0, itemModel->rowCount(index) - 1);
    }
}

bool SidebarTreeView::isFolderRow(const QModelIndex &index)
{
    return index.isValid() && index.data(SidebarModel::KindRole).toInt() == int(SidebarNode::Kind::Folder);
}

bool SidebarTreeView::isOnName(const QModelIndex &index, const QPoint &position) const
{
    return m_delegate && index.isValid() && m_delegate->nameRect(visualRect(index), index).contains(position);
}

void SidebarTreeView::mousePressEvent(QMouseEvent *event)
{
    // A right click opens the row's menu (on the context menu event that
    // follows) and leaves the window's selection where it was: the menu acts
    // on the row clicked, whichever file the canvas shows.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressIndex = index;
    m_pressedSelectedRow = index.isValid() && selectionModel() && selectionModel()->isSelected(index);
    QTreeView::mousePressEvent(event);
}

void SidebarTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click on the name of the row that was already selected renames the
    // file; on any other row the click only selects.
    if (index.isValid() && index == m_pressIndex && m_pressedSelectedRow && index.flags().testFlag(Qt::ItemIsSelectable)
        && isOnName(index, event->position().toPoint())) {
        Q_EMIT renameRequested(index);
    }
}

void SidebarTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Double-clicking a folder's name (not its glyph or margins) renames it.
    if (event->button() == Qt::LeftButton && isFolderRow(index) && isOnName(index, event->position().toPoint())) {
        event->accept();
        Q_EMIT renameRequested(index);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void SidebarTreeView::startDrag(Qt::DropActions supportedActions)
{
    // The row pressed drags, selectable or not (folder rows too), as its
    // file URL; the row itself is the drag image.
    if (!m_pressIndex.isValid())
        return;
    const QModelIndex index = m_pressIndex;
    QMimeData *data = model()->mimeData({index});
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect rect = visualRect(index);
    drag->setPixmap(viewport()->grab(rect));
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    // Moves happen in the drop target (here through the model's drop); the
    // view never removes rows after a drag. Other applications are offered a
    // copy first, and only a copy of unsaved work.
    Qt::DropActions actions = supportedActions;
    if (const auto *sidebarModel = qobject_cast<const SidebarModel *>(model()))
        actions &= sidebarModel->dragActions(index);
    drag->exec(actions, Qt::CopyAction);
}

void SidebarTreeView::setDropTarget(const QModelIndex &index)
{
    if (QModelIndex(m_dropTarget) == index)
        return;
    const QModelIndex previous = m_dropTarget;
    m_dropTarget = index;
    if (previous.isValid())
        update(previous);
    if (index.isValid())
        update(index);
}

void SidebarTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeView::dragMoveEvent(event);
    // A row from a sidebar of this application moves (the drop moves it
    // whatever the action): show it so where the drag allows a move.
    if (event->isAccepted() && qobject_cast<const SidebarTreeView *>(event->source())
        && event->possibleActions().testFlag(Qt::MoveAction)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
    QModelIndex target;
    if (event->isAccepted()) {
        target = indexAt(event->position().toPoint());
        while (target.isValid() && !isFolderRow(target))
            target = target.parent();
    }
    setDropTarget(target);
}

void SidebarTreeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget({});
    QTreeView::dragLeaveEvent(event);
}

void SidebarTreeView::dropEvent(QDropEvent *event)
{
    setDropTarget({});
    QTreeView::dropEvent(event);
}

} // namespace velorin::sidebar
