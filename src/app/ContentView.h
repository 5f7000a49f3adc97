#pragma once

#include <QWidget>

class QStackedWidget;
class QUrl;

namespace velorin::workspace {
class Workspace;
}

namespace velorin::canvas {
class CanvasController;
}

namespace velorin::variables {
class VariablesController;
}

namespace velorin::app {

class EmptyFolderView;
class MainDetailView;
class SplitView;
class WelcomeView;

// The content of a window, chosen afresh on every change of its workspace:
// the welcome screen while no folder is open, the empty-folder screen while
// the folder has no stylesheet (none loaded, none listed as unreadable),
// else the sidebar beside the detail area (canvas and property panel), or
// beside the empty-folder screen while the sidebar lists only stylesheets
// that cannot be read.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    enum class Content { Welcome, EmptyFolder, Split };

    // workspace, canvasController and variablesController (the window's):
    // not owned; must outlive this view.
    ContentView(workspace::Workspace *workspace, canvas::CanvasController *canvasController,
                variables::VariablesController *variablesController, QWidget *parent = nullptr);

    Content content() const { return m_content; }

    // Whether the sidebar column is to be shown; per window, never stored.
    bool isSidebarShown() const { return m_sidebarShown; }
    void setSidebarShown(bool shown);
    // The sidebar button: shows the sidebar when it is off screen, hidden by
    // the button or dragged shut by the user, else hides it.
    void toggleSidebar();
    // Keeps the minimum widths of the columns within room, the size the
    // content may be made: they stay as designed where room holds them, and
    // shrink in proportion where it does not.
    void fitMinimumsTo(const QSize &room);
    // The width the three columns need side by side, whichever of them are
    // shown at the moment.
    int columnsMinimumWidth() const;

    WelcomeView *welcomeView() const { return m_welcome; }
    EmptyFolderView *emptyFolderView() const { return m_emptyFolder; }
    // The split layout's side beside the sidebar: the detail area, or
    // emptyFolderBesideSidebar().
    QStackedWidget *besideSidebar() const { return m_besideSidebar; }
    EmptyFolderView *emptyFolderBesideSidebar() const { return m_emptyBesideSidebar; }
    SplitView *sidebarSplitView() const { return m_sidebarSplit; }
    MainDetailView *mainDetailView() const { return m_detail; }

Q_SIGNALS:
    void contentChanged(velorin::app::ContentView::Content content);
    // The sidebar's "Open Folder in New Window…" chose folder.
    void openFolderInNewWindowRequested(const QUrl &folder);

private:
    void updateContent();

    workspace::Workspace *m_workspace; // not owned
    QStackedWidget *m_stack = nullptr; // owned (child), as are the views below
    WelcomeView *m_welcome = nullptr;
    EmptyFolderView *m_emptyFolder = nullptr;
    SplitView *m_sidebarSplit = nullptr;
    QStackedWidget *m_besideSidebar = nullptr;
    EmptyFolderView *m_emptyBesideSidebar = nullptr;
    QWidget *m_sidebarColumn = nullptr;
    MainDetailView *m_detail = nullptr;
    Content m_content = Content::Welcome;
    bool m_sidebarShown = true;
};

} // namespace velorin::app
