#pragma once

#include "ContentView.h"
#include "WindowConfig.h"
#include "workspace/Workspace.h"

#include <QMainWindow>

class QAction;
class QToolBar;
class QToolButton;

namespace velorin::platform {
class UndoManager;
}

namespace velorin::canvas {
class CanvasController;
}

namespace velorin::variables {
class VariablesController;
}

namespace velorin::app {

class WindowCommands;

// One window of the application, on its own workspace: the window owns the
// workspace for its whole life and keeps it registered with the workspace
// registry while it is open.
//
// The title is the selected file's name, marked as modified while any file
// of the workspace, selected or not, has unsaved changes. Closing asks first
// about unsaved files (counting an edit or a save made just before, see
// Workspace::settleFiles()): "Save" writes them and closes (a file that cannot be
// written keeps the window open and is reported), "Don't Save" closes and
// drops the edits, "Cancel" keeps everything. Closing the last window quits
// the application instead, so the session remembers it.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The window opens config's folder when it is first shown, and selects
    // its file a moment later; without a folder it takes a file that was
    // handed to the application before any window could.
    explicit MainWindow(const WindowConfig &config = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    const workspace::WorkspacePtr &workspace() const { return m_workspace; }
    ContentView *contentView() const { return m_contentView; }
    QAction *toggleSidebarAction() const { return m_toggleSidebarAction; }
    // The tool bar's button for it, which Tab reaches.
    QToolButton *sidebarButton() const { return m_sidebarButton; }
    // The window's undo history, on which edits register their steps.
    platform::UndoManager *undoManager() const { return m_undoManager; }
    // The state and commands of the window's canvas.
    canvas::CanvasController *canvasController() const { return m_canvasController; }
    WindowCommands *commands() const { return m_commands; }

    // The size of a new window's content area (below its menu bar and tool
    // bar), and the smallest the window (menu bar and tool bar included,
    // the window manager's frame not) can be made where the screen holds
    // it.
    static constexpr QSize defaultContentSize{1280, 800};
    static constexpr QSize minimumWindowSize{900, 600};

protected:
    void showEvent(QShowEvent *event) override;
    // The window manager's frame is known only once it has taken the
    // window, which it reports by moving it.
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Tab and Shift+Tab visit the panes in a fixed order: the sidebar, the
    // tool bar, the editor, the property panel, and round again.
    bool focusNextPrevChild(bool next) override;

private:
    // Opens the folder the window was made for, or takes the waiting file.
    void openInitialFolder();
    // Asks about unsaved files; true when the window may close.
    bool mayClose();
    void leaveRegistry();
    // Follows the dirty flag of every file of the workspace, not only the
    // selected one that the workspace relays.
    void watchFiles();
    void updateTitle();
    // The panes in the order the keyboard visits them.
    QList<QWidget *> focusPanes() const;
    // Shows the tool bar (with the sidebar button) in the split layout only.
    // While the window is shown in its normal state, its height follows, so
    // the content area keeps its size.
    void showToolBarFor(ContentView::Content content);
    // Shows or hides the sidebar; a keyboard in the sidebar that hides goes
    // on to the editor rather than being lost with it.
    void toggleSidebar();
    // The View menu's item says what it will do.
    void nameSidebarAction();
    // Resizes the window so that its content area is contentSize, as far as
    // the screen holds it.
    void fitContentSize(const QSize &contentSize);
    // What the screen leaves for the window (without its frame): a window
    // is never larger than the screen's available area.
    QSize screenRoom() const;
    // Keeps the minimum sizes, and the window, within the screen's room:
    // the designed minimum, or what the content needs in the fonts in use
    // when that is more, where the screen holds it, less where not. Run
    // again whenever the room, the frame or the bars above the content
    // change.
    void fitToScreen();
    // Follows the screen the window is on, and changes of its room.
    void followScreen();

    workspace::WorkspacePtr m_workspace; // owned (shared with the registry and deferred work)
    WindowConfig m_config;
    ContentView *m_contentView = nullptr;                            // owned (child)
    QToolBar *m_toolBar = nullptr;                                   // owned (child)
    QAction *m_toggleSidebarAction = nullptr;                        // owned (child)
    QToolButton *m_sidebarButton = nullptr;                          // owned by the tool bar
    platform::UndoManager *m_undoManager = nullptr;                  // owned (child)
    canvas::CanvasController *m_canvasController = nullptr;          // owned (child)
    variables::VariablesController *m_variablesController = nullptr; // owned (child)
    WindowCommands *m_commands = nullptr;                            // owned (child)
    QList<QMetaObject::Connection> m_fileConnections;
    QMetaObject::Connection m_screenConnection;
    QSize m_fittedFrame; // the frame fitToScreen() last counted with
    bool m_shownOnce = false;
    bool m_registered = false;
};

} // namespace velorin::app
