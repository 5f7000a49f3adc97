#include "ContentView.h"

#include "EmptyFolderView.h"
#include "MainDetailView.h"
#include "SplitView.h"
#include "WelcomeView.h"
#include "sidebar/SidebarView.h"
#include "workspace/Workspace.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace velorin::app {

namespace {

// The width the columns' minimums are designed for; on a narrower content
// they shrink in proportion.
constexpr int designedWidth = 900;
// The sidebar column stays within these widths while shown.
constexpr int minimumSidebarWidth = 180;
constexpr int maximumSidebarWidth = 300;
constexpr int initialSidebarWidth = 240;

} // namespace

ContentView::ContentView(workspace::Workspace *workspace, canvas::CanvasController *canvasController,
                         variables::VariablesController *variablesController, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
{
    setObjectName(QStringLiteral("contentView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    // The screens without columns ask for what their texts need; the
    // window keeps its own minimum.
    m_welcome = new WelcomeView(workspace, m_stack);
    m_stack->addWidget(m_welcome);
    m_emptyFolder = new EmptyFolderView(workspace, m_stack);
    m_stack->addWidget(m_emptyFolder);

    auto *sidebarColumn = new QWidget;
    m_sidebarColumn = sidebarColumn;
    sidebarColumn->setObjectName(QStringLiteral("sidebarColumn"));
    sidebarColumn->setMinimumWidth(minimumSidebarWidth);
    sidebarColumn->setMaximumWidth(maximumSidebarWidth);
    auto *sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    auto *sidebar = new sidebar::SidebarView(workspace, sidebarColumn);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebarLayout->addWidget(sidebar);
    connect(sidebar, &sidebar::SidebarView::openFolderInNewWindowRequested, this,
            &ContentView::openFolderInNewWindowRequested);

    // Beside the sidebar: the canvas and the panel, or the empty-folder
    // screen while the sidebar lists only stylesheets that cannot be read.
    m_besideSidebar = new QStackedWidget;
    m_besideSidebar->setObjectName(QStringLiteral("besideSidebar"));
    m_detail = new MainDetailView(workspace, canvasController, variablesController, m_besideSidebar);
    m_besideSidebar->addWidget(m_detail);
    m_emptyBesideSidebar = new EmptyFolderView(workspace, m_besideSidebar);
    m_besideSidebar->addWidget(m_emptyBesideSidebar);
    m_sidebarSplit =
        new SplitView(sidebarColumn, m_besideSidebar, SplitView::Pane::First, initialSidebarWidth, m_stack);
    m_sidebarSplit->setObjectName(QStringLiteral("sidebarSplit"));
    m_stack->addWidget(m_sidebarSplit);

    connect(m_workspace, &workspace::Workspace::changed, this, &ContentView::updateContent);
    updateContent();
}

void ContentView::setSidebarShown(bool shown)
{
    m_sidebarShown = shown;
    m_sidebarSplit->setPaneShown(shown);
}

void ContentView::fitMinimumsTo(const QSize &room)
{
    // The columns add up to less than the designed width; they shrink in
    // proportion when the room is narrower.
    // (Less the two dividers, and rounded down, so that the parts add up
    // to no more than the room.)
    constexpr int dividers = 2;
    const int width = std::max(room.width(), dividers + 1);
    const double scale = width >= designedWidth ? 1.0 : double(width - dividers) / designedWidth;
    const auto scaled = [scale](int designed) { return int(std::floor(designed * scale)); };
    m_sidebarColumn->setMinimumWidth(scaled(minimumSidebarWidth));
    m_sidebarColumn->setMaximumWidth(scaled(maximumSidebarWidth));
    m_detail->scaleMinimumWidths(scale);
    // The sidebar's first width, the canvas's and the panel's minimums add
    // up to the designed width: a sidebar no wider than its first
    // width shrunk alike leaves the canvas and the panel their room.
    const int sidebarWidth = scaled(initialSidebarWidth);
    const QList<int> sizes = m_sidebarSplit->sizes();
    if (scale < 1 && sizes.size() == 2 && sizes[0] > sidebarWidth)
        m_sidebarSplit->setSizes({sidebarWidth, sizes[0] + sizes[1] - sidebarWidth});
}

int ContentView::columnsMinimumWidth() const
{
    return m_sidebarColumn->minimumWidth() + m_detail->columnsMinimumWidth() + m_sidebarSplit->handleWidth();
}

void ContentView::toggleSidebar()
{
    // The split view reports no drag back, so the flag can still say shown
    // for a sidebar dragged shut; ask the split view what is on screen.
    setSidebarShown(m_sidebarSplit->isPaneCollapsed());
}

void ContentView::updateContent()
{
    Content content = Content::Split;
    const bool nothingToEdit = m_workspace->files().isEmpty() && !m_workspace->isLoading();
    if (!m_workspace->folderUrl())
        content = Content::Welcome;
    // Stylesheets that could not be read are listed in the sidebar, greyed
    // with why: a folder that holds only those shows the sidebar, and the
    // empty-folder screen beside it.
    else if (nothingToEdit && m_workspace->unreadableFiles().isEmpty())
        content = Content::EmptyFolder;
    QWidget *beside = content == Content::Split && nothingToEdit ? static_cast<QWidget *>(m_emptyBesideSidebar)
                                                                 : static_cast<QWidget *>(m_detail);
    if (m_besideSidebar->currentWidget() != beside)
        m_besideSidebar->setCurrentWidget(beside);
    if (content == m_content && m_stack->currentIndex() == int(content))
        return;
    m_content = content;
    m_stack->setCurrentIndex(int(content));
    Q_EMIT contentChanged(content);
}

} // namespace velorin::app
