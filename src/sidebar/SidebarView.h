#pragma once

#include "look/ElidedTitle.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace velorin::workspace {
class Workspace;
}

namespace velorin::sidebar {

class SidebarController;
class SidebarDelegate;
class SidebarModel;
class SidebarTreeView;

// The left pane of a window with a folder: the folder's name as a header,
// a progress bar under it while the folder loads, the tree of its folders and loaded stylesheets (whose selection is the
// workspace's selected file), and a bottom bar with the button that opens
// another folder in a new window and, while a folder is open, the New menu
// ("New CSS File", "New Folder"). Files dropped anywhere on the tree move
// into the folder under the drop, or into the open folder.
class SidebarView : public QWidget
{
    Q_OBJECT

public:
    // workspace is not owned; it must outlive the view or the view shows
    // nothing once it is gone.
    explicit SidebarView(workspace::Workspace *workspace, QWidget *parent = nullptr);
    ~SidebarView() override;

    SidebarTreeView *treeView() const { return m_treeView; }
    SidebarModel *model() const { return m_model; }
    SidebarController *controller() const { return m_controller; }
    QToolButton *openFolderButton() const { return m_openFolderButton; }
    QToolButton *newMenuButton() const { return m_newButton; }
    look::ElidedTitle *headerLabel() const { return m_header; }
    QProgressBar *loadProgressBar() const { return m_progress; }

    // Runs the folder chooser one event-loop turn later (after the click has
    // been handled); a chosen folder goes to the front of the recent folders
    // and is handed on through openFolderInNewWindowRequested(). Cancelling
    // changes nothing.
    void chooseFolderForNewWindow();

Q_SIGNALS:
    // The user chose folder to open in a new window; the current window
    // stays as it is, and no check is made for a window showing it already.
    void openFolderInNewWindowRequested(const QUrl &folder);

protected:
    void changeEvent(QEvent *event) override;

private:
    void workspaceChanged();
    void loadProgressChanged();
    void applyPalette();

    QPointer<workspace::Workspace> m_workspace; // not owned
    SidebarModel *m_model = nullptr;            // owned (child)
    SidebarDelegate *m_delegate = nullptr;      // owned (child)
    SidebarTreeView *m_treeView = nullptr;      // owned (child)
    SidebarController *m_controller = nullptr;  // owned (child)
    look::ElidedTitle *m_header = nullptr;      // owned (child)
    QProgressBar *m_progress = nullptr;         // owned (child)
    QWidget *m_bottomBar = nullptr;             // owned (child)
    QToolButton *m_openFolderButton = nullptr;  // owned (child)
    QToolButton *m_newButton = nullptr;         // owned (child)
};

} // namespace velorin::sidebar
