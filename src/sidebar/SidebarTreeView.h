#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeView>

namespace velorin::sidebar {

class SidebarDelegate;

// The sidebar's tree view over a SidebarModel: single selection of file
// rows only (a click on a folder row leaves the selection alone), folders
// expanded when they first appear, expansion changed only by the user,
// rows dragged as their file URLs (copy proposed; see
// SidebarModel::dragActions()), and the folder a drag would drop into
// highlighted. Renaming is asked for, not started: a click on the name of
// the selected file row, or a double-click on a folder's name.
class SidebarTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit SidebarTreeView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    void setSidebarDelegate(SidebarDelegate *delegate); // not owned

    // The folder row a drag in progress would drop into; invalid when none,
    // or when it would drop into the open folder itself.
    QModelIndex dropTargetIndex() const { return m_dropTarget; }

    // Whether index and all its ancestors are expanded, so its row shows.
    bool isShown(const QModelIndex &index) const;

Q_SIGNALS:
    void renameRequested(const QModelIndex &index);

protected:
    // With assistive technology listening, the current row is told of as
    // focused once the tree has the keyboard focus.
    void focusInEvent(QFocusEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void announceCurrentRow();
    static bool isFolderRow(const QModelIndex &index);
    bool isOnName(const QModelIndex &index, const QPoint &position) const;
    void setDropTarget(const QModelIndex &index);
    void expandFolders(const QModelIndex &parent, int start, int end);

    SidebarDelegate *m_delegate = nullptr; // not owned
    QPersistentModelIndex m_pressIndex;
    bool m_pressedSelectedRow = false;
    QPersistentModelIndex m_dropTarget;
};

} // namespace velorin::sidebar
