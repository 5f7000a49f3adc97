/*
 * Builds the sidebar pane and keeps it in step with its workspace. The constructor makes the
 * model, delegate, tree and controller, stacks the header, progress bar, tree and bottom bar, and
 * connects the workspace's signals. From then on workspaceChanged() refreshes the folder name, the
 * New button and whether the bar shows, while loadProgressChanged() sets how full it is. The
 * handlers test m_workspace first, since it turns null once the workspace is destroyed. Colours
 * and icons come from applyPalette(), run once at construction and again on each palette change.
 */
#include "SidebarView.h"

#include "SidebarController.h"
#include "SidebarDelegate.h"
#include "SidebarIcons.h"
#include "SidebarModel.h"
#include "SidebarTreeView.h"

#include "look/Contrast.h"
#include "platform/Alerts.h"
#include "platform/MainQueue.h"
#include "workspace/RecentFoldersStore.h"
#include "workspace/Workspace.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velorin::sidebar {

SidebarView::SidebarView(workspace::Workspace *workspace, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
{
    m_model = new SidebarModel(workspace, this);
    m_delegate = new SidebarDelegate(this);
    m_treeView = new SidebarTreeView(this);
    m_treeView->setAccessibleName(tr("Files"));
    // Setting a model gives the view a new selection model, so this comes before the controller is
    // handed the tree.
    m_treeView->setModel(m_model);
    m_treeView->setSidebarDelegate(m_delegate);
    m_controller = new SidebarController(workspace, m_model, m_treeView, m_delegate, this);

    // A long folder name ends with an ellipsis, whole in its tooltip.
    m_header = new look::ElidedTitle(this);
    QFont headerFont = m_header->font();
    headerFont.setPixelSize(11);
    headerFont.setWeight(QFont::DemiBold);
    m_header->setFont(headerFont);
    m_header->setContentsMargins(10, 8, 10, 4);

    // Thin, without text: it only says that the files are on their way.
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setContentsMargins(10, 0, 10, 0);
    m_progress->setAccessibleName(tr("Loading"));
    m_progress->hide();

    // The bottom bar: a divider, then the open-folder button, a spacer and
    // the New menu.
    m_bottomBar = new QWidget(this);
    m_bottomBar->setAutoFillBackground(true);
    auto *divider = new QFrame(m_bottomBar);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);

    m_openFolderButton = new QToolButton(m_bottomBar);
    m_openFolderButton->setAutoRaise(true);
    m_openFolderButton->setToolTip(tr("Open Folder in New Window…"));
    m_openFolderButton->setAccessibleName(tr("Open Folder in New Window…"));
    connect(m_openFolderButton, &QToolButton::clicked, this, &SidebarView::chooseFolderForNewWindow);

    m_newButton = new QToolButton(m_bottomBar);
    m_newButton->setAutoRaise(true);
    m_newButton->setToolTip(tr("New…"));
    m_newButton->setAccessibleName(tr("New…"));
    // A press opens the menu at once; the button has no click action of its own.
    m_newButton->setPopupMode(QToolButton::InstantPopup);
    m_newButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *newMenu = new QMenu(m_newButton);
    connect(newMenu->addAction(tr("New CSS File")), &QAction::triggered, this, [this] {
        if (m_workspace)
            m_workspace->createNewFile();
    });
    connect(newMenu->addAction(tr("New Folder")), &QAction::triggered, this, [this] {
        if (m_workspace)
            m_workspace->createNewFolder(std::nullopt);
    });
    m_newButton->setMenu(newMenu);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 7, 10, 7);
    buttons->addWidget(m_openFolderButton);
    buttons->addStretch(1);
    buttons->addWidget(m_newButton);
    auto *barLayout = new QVBoxLayout(m_bottomBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    barLayout->addWidget(divider);
    barLayout->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_progress);
    // The only row with a stretch factor, so the tree takes the spare height and the bottom bar
    // stays at the bottom.
    layout->addWidget(m_treeView, 1);
    layout->addWidget(m_bottomBar);

    connect(m_treeView, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // For an item view the position is in viewport coordinates, which indexAt() expects; below
        // the last row it gives an invalid index, passed on as it is.
        QMenu *menu = m_controller->contextMenu(m_treeView->indexAt(position), this);
        if (!menu)
            return;
        // popup() returns while the menu is still open, so the menu has to delete itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_treeView->viewport()->mapToGlobal(position));
    });

    setAutoFillBackground(true);
    applyPalette();
    if (workspace) {
        connect(workspace, &workspace::Workspace::changed, this, &SidebarView::workspaceChanged);
        connect(workspace, &workspace::Workspace::loadProgressChanged, this, &SidebarView::loadProgressChanged);
    }
    // The signals only tell of later changes; this call fills in the state the workspace already
    // has.
    workspaceChanged();
}

SidebarView::~SidebarView() = default;

void SidebarView::workspaceChanged()
{
    // Cheap on purpose: this runs for every change the workspace relays,
    // keystrokes in the selected file included.
    const bool hasFolder = m_workspace && m_workspace->folderUrl();
    m_header->setText(m_workspace ? m_workspace->folderName() : QString());
    m_newButton->setVisible(hasFolder);
    const bool loading = m_workspace && m_workspace->isLoading();
    // isVisibleTo() tells whether the bar would show if the pane did. isVisible() would be false
    // in a window not yet shown, and the bar would seem to need switching on at every change.
    if (loading != m_progress->isVisibleTo(this)) {
        m_progress->setVisible(loading);
        loadProgressChanged();
    }
}

void SidebarView::loadProgressChanged()
{
    const std::optional<double> progress = m_workspace ? m_workspace->loadProgress() : std::nullopt;
    // A range of zero shows a busy bar while the folder is still walked.
    constexpr int steps = 1000;
    // With a progress of 0.25 the range is 0 to 1000 and the value 250; with none the range is 0
    // to 0 and the value is left alone.
    m_progress->setRange(0, progress ? steps : 0);
    if (progress)
        m_progress->setValue(int(*progress * steps));
}

void SidebarView::chooseFolderForNewWindow()
{
    platform::postToMain(this, [this] {
        platform::Alerts *alerts = platform::Alerts::current();
        if (!alerts)
            return;
        platform::FolderPanelRequest request = workspace::Workspace::folderPanelRequest();
        request.window = window();
        // The view may be destroyed while the chooser is open; self is then null, and the check
        // below returns before any member is used.
        const QPointer<SidebarView> self(this);
        const std::optional<QUrl> folder = alerts->chooseFolder(request);
        if (!self || !folder || folder->isEmpty())
            return;
        // Recorded before the signal, so whoever handles it finds the folder already among the
        // recent ones.
        workspace::RecentFoldersStore::shared().record(*folder);
        Q_EMIT openFolderInNewWindowRequested(*folder);
    });
}

void SidebarView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // applyPalette() sets this widget's own palette, which can bring another PaletteChange here.
    // It ends because Window is derived from Base, which is never altered: the nested pass sets
    // the same colours again.
    if (event->type() == QEvent::PaletteChange)
        applyPalette();
}

void SidebarView::applyPalette()
{
    // The tree, the header and the bar sit on the text background; the
    // buttons take the accent colour.
    QPalette base = palette();
    const QColor background = base.color(QPalette::Base);
    base.setColor(QPalette::Window, background);
    for (QWidget *widget : {static_cast<QWidget *>(this), m_bottomBar}) {
        QPalette own = widget->palette();
        own.setColor(QPalette::Window, background);
        widget->setPalette(own);
    }
    QPalette header = m_header->palette();
    QColor secondary = base.color(QPalette::Text);
    secondary.setAlphaF(0.55f);
    header.setColor(QPalette::WindowText, secondary);
    m_header->setPalette(header);
    // base already has the new background as its Window colour, so the ink is asked for against
    // what the buttons really sit on.
    const QColor accent = look::accentInk(base, QPalette::Window, look::glyphContrast);
    // The icons are made for one accent colour, so they are made again on each palette change.
    m_openFolderButton->setIcon(SidebarIcons::folderWithPlus(accent));
    m_openFolderButton->setIconSize(QSize(16, 16));
    m_newButton->setIcon(SidebarIcons::plus(accent));
    m_newButton->setIconSize(QSize(14, 14));
}

} // namespace velorin::sidebar
