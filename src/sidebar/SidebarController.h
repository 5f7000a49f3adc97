#pragma once

#include "model/CSSFile.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

class QMenu;
class QWidget;

namespace velorin::workspace {
class Workspace;
}

namespace velorin::sidebar {

class SidebarDelegate;
class SidebarModel;
class SidebarTreeView;

// The sidebar's commands: keeps the view's selection and the workspace's
// selected file in step, runs inline renames, answers the workspace's
// requests to rename a new file or folder, and builds the rows' context
// menus. Writes go to the workspace only.
class SidebarController : public QObject
{
    Q_OBJECT

public:
    // None owned; all must outlive the controller or be its QObject
    // children's siblings under one parent.
    SidebarController(workspace::Workspace *workspace, SidebarModel *model, SidebarTreeView *view,
                      SidebarDelegate *delegate, QObject *parent = nullptr);

    // Swaps the row's name for the rename field holding the whole name,
    // focuses it and selects what is to be typed over: a file's name without
    // its last extension, a folder's whole name. Starting again while
    // renaming resets the text. Does nothing on the row of a file that could
    // not be read.
    void beginRename(const QModelIndex &index);
    // Return, or focus leaving the field: hands the text as typed to the
    // workspace (which trims and validates it) and closes the field,
    // whatever the outcome.
    void commitRename(const QModelIndex &index, const QString &text);
    // Escape: closes the field; nothing changes.
    void cancelRename(const QModelIndex &index);
    bool isRenaming(const QModelIndex &index) const;

    // The row's context menu, parented to parent; the caller shows and
    // deletes it. Null for an invalid index.
    QMenu *contextMenu(const QModelIndex &index, QWidget *parent);

    // Asks in a warning alert on the active window (else the sidebar's own,
    // when shown) whether to throw file's edits away; "Revert" reverts the
    // selected file through the workspace (which also clears the ruleset
    // selection), any other file on its own. Without a window nothing is
    // asked or reverted.
    void confirmRevert(const model::CSSFilePtr &file);

private:
    void viewSelectionChanged();
    void showWorkspaceSelection();
    // Starts the rename a new file or folder asked for once its row is
    // shown, clearing the request first.
    void takePendingRenames();
    // Closes the row's rename field, handing the focus to the view when the
    // field held it.
    void closeField(const QModelIndex &index);

    QPointer<workspace::Workspace> m_workspace; // not owned
    SidebarModel *m_model;                      // not owned (sibling)
    SidebarTreeView *m_view;                    // not owned (sibling)
    SidebarDelegate *m_delegate;                // not owned (sibling)
    // Set while the view's selection is written from the workspace's.
    bool m_showingWorkspaceSelection = false;
    // Set while a rename field is closed from here.
    bool m_closingField = false;
};

} // namespace velorin::sidebar
