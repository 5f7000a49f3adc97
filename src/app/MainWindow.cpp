#include "MainWindow.h"

#include "Application.h"
#include "ContentView.h"
#include "AppLook.h"
#include "MainDetailView.h"
#include "PaneFocus.h"
#include "SavesUnderWay.h"
#include "SplitView.h"
#include "UnsavedChangesPrompt.h"
#include "WindowCommands.h"
#include "canvas/CanvasController.h"
#include "canvas/CanvasFrame.h"
#include "canvas/CanvasToolBar.h"
#include "platform/MainQueue.h"
#include "platform/UndoManager.h"
#include "variables/VariablesController.h"
#include "workspace/WorkspaceRegistry.h"
#include "look/KeyboardToolButton.h"
#include "look/Palette.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QIcon>
#include <QLayout>
#include <QScreen>
#include <QWindow>
#include <QToolBar>

namespace velorin::app {

namespace {

// A file chosen for a window is selected this long after its folder opened.
constexpr int selectFileDelayMs = 100;

void selectFileLater(const workspace::WorkspacePtr &workspace, const QUrl &file)
{
    const std::weak_ptr<workspace::Workspace> weak = workspace;
    platform::postToMain(workspace.get(), selectFileDelayMs, [weak, file] {
        if (const workspace::WorkspacePtr strong = weak.lock())
            strong->selectFile(file);
    });
}

} // namespace

MainWindow::MainWindow(const WindowConfig &config, QWidget *parent)
    : QMainWindow(parent)
    , m_workspace(std::make_shared<workspace::Workspace>())
    , m_config(config)
{
    setObjectName(QStringLiteral("mainWindow"));
    m_workspace->setWindow(this);
    // Registered from the start, so that files handed over and the restored
    // session find this window while it is still opening.
    workspace::WorkspaceRegistry::shared().registerWorkspace(m_workspace);
    m_registered = true;
    if (Application *application = Application::instance())
        application->addWindow(this);

    // Before the views, which find it as the window's child.
    m_undoManager = new platform::UndoManager(this);
    // Steps of a reverted or dropped file would bring back rules it no
    // longer has, or edit a file that is gone.
    connect(m_workspace.get(), &workspace::Workspace::fileEditsDiscarded, m_undoManager,
            [undoManager = m_undoManager](const model::CSSFile *file) { undoManager->removeAllActions(file); });
    m_canvasController = new canvas::CanvasController(m_workspace.get(), m_undoManager, this);
    m_variablesController = new variables::VariablesController(m_canvasController, this);

    m_contentView = new ContentView(m_workspace.get(), m_canvasController, m_variablesController, this);
    setCentralWidget(m_contentView);
    // The sidebar's button opens another window on the chosen folder, even
    // when a window already shows it.
    connect(m_contentView, &ContentView::openFolderInNewWindowRequested, this, [](const QUrl &folder) {
        if (Application *application = Application::instance())
            application->openWindow(folder, std::nullopt);
    });

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("windowToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->toggleViewAction()->setVisible(false);
    m_toolBar->setIconSize(QSize(18, 18));
    m_toggleSidebarAction = new QAction(this);
    m_toggleSidebarAction->setObjectName(QStringLiteral("toggleSidebarAction"));
    m_toggleSidebarAction->setIcon(
        QIcon(appLook::icon(u"sidebar-left", velorin::look::secondaryTextColor(palette()), 18, devicePixelRatioF())));
    // F9 as in the desktop's own applications; the menu item and the tool
    // bar's button, which Tab reaches, are the same action.
    m_toggleSidebarAction->setShortcut(QKeySequence(Qt::Key_F9));
    connect(m_toggleSidebarAction, &QAction::triggered, this, &MainWindow::toggleSidebar);
    m_sidebarButton = new velorin::look::KeyboardToolButton(m_toolBar);
    m_sidebarButton->setObjectName(QStringLiteral("sidebarButton"));
    m_sidebarButton->setDefaultAction(m_toggleSidebarAction);
    m_sidebarButton->setIconSize(m_toolBar->iconSize());
    m_sidebarButton->setAccessibleName(tr("Toggle Sidebar"));
    m_toolBar->addWidget(m_sidebarButton);
    // The canvas's tab buttons, filter field and add button.
    m_toolBar->addWidget(m_contentView->mainDetailView()->canvasFrame()->toolBar());
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    setContextMenuPolicy(Qt::NoContextMenu); // no menu to hide the tool bar

    connect(m_contentView, &ContentView::contentChanged, this, &MainWindow::showToolBarFor);
    showToolBarFor(m_contentView->content());

    m_commands = new WindowCommands(this, m_workspace.get(), m_undoManager);
    if (auto *viewMenu = menuBar()->findChild<QMenu *>(QStringLiteral("viewMenu"))) {
        QAction *first = viewMenu->actions().value(0);
        viewMenu->insertAction(first, m_toggleSidebarAction);
        viewMenu->insertSeparator(first);
        connect(viewMenu, &QMenu::aboutToShow, this, &MainWindow::nameSidebarAction);
    }
    nameSidebarAction();

    // Ctrl+Tab goes on to the next pane from anywhere, also from the code,
    // where Tab is typed as text.
    for (const auto &shortcut :
         {std::pair(QKeySequence(Qt::CTRL | Qt::Key_Tab), PaneFocus::Direction::Forward),
          std::pair(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), PaneFocus::Direction::Backward)}) {
        const PaneFocus::Direction direction = shortcut.second;
        auto *action = new QAction(this);
        action->setShortcut(shortcut.first);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, direction] {
            if (QWidget *target = PaneFocus(this, focusPanes()).nextPane(QApplication::focusWidget(), direction))
                target->setFocus(direction == PaneFocus::Direction::Forward ? Qt::TabFocusReason
                                                                            : Qt::BacktabFocusReason);
        });
        addAction(action);
    }

    connect(m_workspace.get(), &workspace::Workspace::changed, this, &MainWindow::updateTitle);
    connect(m_workspace.get(), &workspace::Workspace::filesChanged, this, &MainWindow::watchFiles);
    watchFiles();

    // The window's own minimum follows from the layout: the content's plus
    // the menu bar's and tool bar's.
    fitToScreen();
    resize(defaultContentSize.boundedTo(screenRoom()));
}

MainWindow::~MainWindow()
{
    // The commands follow the focus, which moves while the children go.
    delete m_commands;
    leaveRegistry();
    // The views read the controllers and the workspace until they are gone,
    // the variables controller reads the canvas, and the canvas reads the
    // workspace.
    delete takeCentralWidget();
    delete m_variablesController;
    delete m_canvasController;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    workspace::WorkspaceRegistry::shared().registerWorkspace(m_workspace);
    m_registered = true;
    openInitialFolder();
    // The window is not on screen yet: it appears at this size. The folder
    // opened above may have brought the tool bar.
    fitToScreen();
    fitContentSize(defaultContentSize);
    followScreen();
    // The window manager's frame is known once the window is up.
    platform::postToMain(this, [this] { fitToScreen(); });
}

QSize MainWindow::screenRoom() const
{
    const QScreen *shownOn = screen();
    if (!shownOn)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize frame = frameGeometry().size() - geometry().size();
    return (shownOn->availableGeometry().size() - frame).expandedTo(QSize(1, 1));
}

void MainWindow::fitToScreen()
{
    const QSize room = screenRoom();
    m_fittedFrame = frameGeometry().size() - geometry().size();
    // The content's own minimum counts without the one set below.
    m_contentView->setMinimumSize(0, 0);
    m_contentView->fitMinimumsTo(room);
    layout()->invalidate();
    layout()->activate();
    // The menu bar and the tool bar take what they take; the content has
    // the rest of the window's minimum, and at least what its own layout
    // asks for, in the fonts in use.
    const QSize bars(0, size().height() - m_contentView->height());
    const QSize contentRoom = (room - bars).expandedTo(QSize(1, 1));
    // The property panel comes and goes with the selection; its room is
    // kept for it.
    const QSize needed =
        m_contentView->layout()->minimumSize().expandedTo(QSize(m_contentView->columnsMinimumWidth(), 0));
    // Where the room cannot hold the designed minimum, the window can
    // still be made as small as its content allows.
    const QSize designed = minimumWindowSize - bars;
    const auto fit = [](int designedSide, int neededSide, int roomSide) {
        return designedSide <= roomSide ? std::max(designedSide, std::min(neededSide, roomSide))
                                        : std::min(neededSide, roomSide);
    };
    const QSize contentMinimum(fit(designed.width(), needed.width(), contentRoom.width()),
                               fit(designed.height(), needed.height(), contentRoom.height()));
    m_contentView->fitMinimumsTo(contentMinimum);
    m_contentView->setMinimumSize(contentMinimum);
    layout()->invalidate();
    layout()->activate();
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    if (normal && (width() > room.width() || height() > room.height()))
        resize(size().boundedTo(room));
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (m_shownOnce && frameGeometry().size() - geometry().size() != m_fittedFrame)
        fitToScreen();
}

void MainWindow::followScreen()
{
    QWindow *handle = windowHandle();
    if (!handle)
        return;
    const auto followRoom = [this] {
        QObject::disconnect(m_screenConnection);
        if (QScreen *shownOn = screen())
            m_screenConnection = connect(shownOn, &QScreen::availableGeometryChanged, this, &MainWindow::fitToScreen);
        fitToScreen();
    };
    connect(handle, &QWindow::screenChanged, this, followRoom);
    followRoom();
}

QList<QWidget *> MainWindow::focusPanes() const
{
    SplitView *detailSplit = m_contentView->mainDetailView()->splitView();
    return {m_contentView->sidebarSplitView()->widget(0), m_toolBar, detailSplit->widget(0), detailSplit->widget(1)};
}

bool MainWindow::focusNextPrevChild(bool next)
{
    const auto direction = next ? PaneFocus::Direction::Forward : PaneFocus::Direction::Backward;
    QWidget *target = PaneFocus(this, focusPanes()).nextWidget(QApplication::focusWidget(), direction);
    if (!target)
        return QMainWindow::focusNextPrevChild(next);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MainWindow::toggleSidebar()
{
    QWidget *sidebar = m_contentView->sidebarSplitView()->widget(0);
    QWidget *focus = QApplication::focusWidget();
    if (m_contentView->isSidebarShown() && focus && sidebar->isAncestorOf(focus)) {
        // Past the tool bar: where the work is; with nothing there, the
        // button that brings the sidebar back.
        QWidget *next = PaneFocus(this, focusPanes()).nextPane(m_toolBar, PaneFocus::Direction::Forward);
        if (!next || sidebar->isAncestorOf(next))
            next = m_sidebarButton;
        next->setFocus(Qt::OtherFocusReason);
    }
    m_contentView->toggleSidebar();
    // The split view follows on the next turn.
    m_toggleSidebarAction->setText(m_contentView->isSidebarShown() ? tr("Hide &Sidebar") : tr("Show &Sidebar"));
}

void MainWindow::nameSidebarAction()
{
    // A sidebar dragged shut counts as hidden, as the toggle finds it.
    const bool shown = m_contentView->isSidebarShown() && !m_contentView->sidebarSplitView()->isPaneCollapsed();
    m_toggleSidebarAction->setText(shown ? tr("Hide &Sidebar") : tr("Show &Sidebar"));
}

void MainWindow::showToolBarFor(ContentView::Content content)
{
    const bool shown = content == ContentView::Content::Split;
    // Nothing to show or hide beside the welcome and empty-folder screens.
    m_toggleSidebarAction->setEnabled(shown);
    if (m_toolBar->isHidden() != shown)
        return;
    const QSize contentSize = m_contentView->size();
    m_toolBar->setVisible(shown);
    // The tool bar takes its height from the content's minimum.
    fitToScreen();
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    if (m_shownOnce && normal)
        fitContentSize(contentSize);
}

void MainWindow::fitContentSize(const QSize &contentSize)
{
    // Lay the window out now to learn what the bars above the content take.
    layout()->invalidate();
    layout()->activate();
    resize((size() + contentSize - m_contentView->size()).boundedTo(screenRoom()));
}

void MainWindow::openInitialFolder()
{
    if (m_config.folderUrlPath) {
        m_workspace->openFolder(QUrl::fromLocalFile(*m_config.folderUrlPath));
        if (m_config.selectedFilePath)
            selectFileLater(m_workspace, QUrl::fromLocalFile(*m_config.selectedFilePath));
        return;
    }
    Application *application = Application::instance();
    if (!application)
        return;
    if (const std::optional<QUrl> file = application->takePendingFileUrl()) {
        m_workspace->openFolder(file->adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash));
        selectFileLater(m_workspace, *file);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    Application *application = Application::instance();
    if (application && !application->isQuitting() && application->isLastWindow(this)) {
        // The last window takes the quit path, which asks about the unsaved
        // files of every window and writes the session with this window in it;
        // the question is about closing the window the user closes.
        if (!application->quit(UnsavedChangesPrompt::Occasion::Closing)) {
            event->ignore();
            return;
        }
    } else if (!(application && application->isQuitting()) && !mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    leaveRegistry();
}

bool MainWindow::mayClose()
{
    // As at quit: the files as they stand after an edit or a save made just
    // before, and once the saves under way have ended.
    SavesUnderWay::waitFor(m_workspace->files());
    m_workspace->settleFiles();
    QList<model::CSSFilePtr> unsaved;
    for (const model::CSSFilePtr &file : m_workspace->files()) {
        if (file->hasUnsavedChanges())
            unsaved.append(file);
    }
    if (unsaved.isEmpty())
        return true;
    switch (UnsavedChangesPrompt::ask(unsaved, UnsavedChangesPrompt::Occasion::Closing, this)) {
    case UnsavedChangesPrompt::Answer::Save: {
        const QList<workspace::FileSaveFailure> failures = UnsavedChangesPrompt::save(unsaved, this);
        if (failures.isEmpty())
            return true;
        UnsavedChangesPrompt::reportFailures(failures, UnsavedChangesPrompt::Occasion::Closing, this);
        return false;
    }
    case UnsavedChangesPrompt::Answer::DontSave:
        UnsavedChangesPrompt::discard(unsaved);
        return true;
    case UnsavedChangesPrompt::Answer::Cancel:
        break;
    }
    return false;
}

void MainWindow::leaveRegistry()
{
    if (!m_registered)
        return;
    m_registered = false;
    // Also rewrites the saved session without this window, unless the
    // application is quitting.
    workspace::WorkspaceRegistry::shared().unregisterWorkspace(m_workspace.get());
}

void MainWindow::watchFiles()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_fileConnections))
        disconnect(connection);
    m_fileConnections.clear();
    // Save All, a revert from the sidebar or an auto-save change files other
    // than the selected one, whose changes alone the workspace relays.
    for (const model::CSSFilePtr &file : m_workspace->files())
        m_fileConnections.append(connect(file.get(), &model::CSSFile::dirtyChanged, this, &MainWindow::updateTitle));
    updateTitle();
}

void MainWindow::updateTitle()
{
    const model::CSSFilePtr &file = m_workspace->selectedFile();
    // "[*]" is where the modified mark goes.
    QString title = file ? file->name() : tr("Velorin");
    // A name that holds the mark's placeholder shows it as written.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    // What the window shows is not what is on disk, which another program
    // wrote (see the sidebar row's tooltip).
    if (file && file->isChangedOnDisk())
        title = tr("%1 (Changed on Disk)").arg(title);
    title += QStringLiteral("[*]");
    if (windowTitle() != title)
        setWindowTitle(title);
    setWindowModified(m_workspace->hasAnyUnsavedChanges());
}

} // namespace velorin::app
