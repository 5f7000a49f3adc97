#pragma once

#include "look/PaintedItemAccessible.h"

#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>

#include <memory>

class QAbstractItemModel;

namespace velorin::sidebar {

class SidebarTreeView;

// What assistive technology reads of the sidebar's file tree. Qt's own
// interface marks the current row focused wherever the keyboard is, so a
// screen reader would find the file's row focused beside the card or the
// text that holds the keyboard. Here a row says focused only while the
// tree has the keyboard focus, and the tree itself only while it has no
// current row.
//
// The children are numbered as QTreeView numbers them in its own events
// (the focus moving to another row, a selection): child 0 is the column
// header, hidden, then the shown rows in the order shown, those inside
// collapsed folders left out. Each row is a tree item named by its file or
// folder, with its selected, expanded and focused states.
//
// Row interfaces are made on demand, one per row, and registered with
// QAccessible so an id stays valid while the row is shown; those of rows
// gone are dropped now and then, and all of them with the tree's
// interface.
class SidebarTreeAccessible : public look::accessibility::PaintedListAccessible
{
public:
    explicit SidebarTreeAccessible(SidebarTreeView *tree);
    ~SidebarTreeAccessible() override;

    // Makes QAccessible ask this class for every SidebarTreeView; once per
    // process, later calls do nothing.
    static void install();

    // The interface of the shown row of index; null when it is not shown.
    QAccessibleInterface *rowInterface(const QModelIndex &index) const;

protected:
    int itemCount() const override;
    QAccessibleInterface *item(int position) const override;
    int positionOf(const QAccessibleInterface *item) const override;
    int positionAt(const QPoint &point) const override;
    int currentPosition() const override;
    int leadingCount() const override { return 1; }
    QAccessibleInterface *leading(int index) const override;
    int indexOfLeading(const QAccessibleInterface *child) const override;

private:
    SidebarTreeView *tree() const;
    // The shown rows in order, worked out again after the model or the
    // folders' expansion changed.
    const QList<QModelIndex> &rows() const;
    void watch(QAbstractItemModel *model) const;

    // Plain indexes: every change of the model's rows makes them worked out
    // again before they are used.
    mutable QList<QModelIndex> m_rows;
    mutable QHash<QModelIndex, int> m_positions;
    mutable bool m_rowsValid = false;
    mutable QPointer<QAbstractItemModel> m_model; // not owned; the one watched
    // Owns the connections that mark the rows for working out again.
    mutable std::unique_ptr<QObject> m_watcher;
    mutable look::accessibility::PaintedItemRegistry<QPersistentModelIndex> m_items;
    mutable look::accessibility::PaintedItemRegistry<int> m_header;
};

} // namespace velorin::sidebar
