#include "VariablesPanel.h"

#include "VariableList.h"
#include "VariablesController.h"
#include "VariablesEmptyState.h"
#include "VariablesListView.h"

#include "canvas/CanvasController.h"
#include "platform/MainQueue.h"
#include "workspace/Workspace.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace velorin::variables {

namespace {

constexpr int scrollDelayMs = 50;

} // namespace

VariablesPanel::VariablesPanel(VariablesController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_stack(new QStackedWidget(this))
    , m_emptyState(new VariablesEmptyState(controller, m_stack))
    , m_list(new VariablesListView(controller, m_stack))
{
    setObjectName(u"variablesPanel"_qs);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack);
    m_stack->addWidget(m_emptyState);
    m_stack->addWidget(m_list);

    connect(m_controller->canvas(), &canvas::CanvasController::stateChanged, this, &VariablesPanel::scheduleRefresh);
    connect(m_controller->workspace(), &workspace::Workspace::selectedFileChanged, this,
            &VariablesPanel::scheduleRefresh);
    refresh();
}

VariablesPanel::~VariablesPanel()
{
    // The tab left: a list of a large file's variables goes without holding
    // up the window, and its memory goes back to the system.
    m_list->release();
}

void VariablesPanel::refreshNow()
{
    refresh();
}

bool VariablesPanel::isShowingEmptyState() const
{
    return m_stack->currentWidget() == m_emptyState;
}

void VariablesPanel::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    platform::postToMain(this, [this] {
        if (m_refreshPending)
            refresh();
    });
}

void VariablesPanel::followFile(const model::CSSFilePtr &file)
{
    if (m_file.lock() == file && (file == nullptr || m_fileConnection))
        return;
    disconnect(m_fileConnection);
    m_fileConnection = {};
    m_file = file;
    // A ruleset's edits reach the file's observers through markChanged().
    if (file)
        m_fileConnection = connect(file.get(), &model::CSSFile::changed, this, &VariablesPanel::scheduleRefresh);
}

void VariablesPanel::refresh()
{
    m_refreshPending = false;
    followFile(m_controller->file());
    VariableLists lists = m_controller->lists();
    if (lists.entryCount == 0) {
        m_emptyState->refresh();
        m_stack->setCurrentWidget(m_emptyState);
        // A scroll request waits for the list.
        return;
    }
    m_list->setLists(std::move(lists), m_controller->searchQuery());
    m_stack->setCurrentWidget(m_list);
    serveScrollRequest();
}

void VariablesPanel::serveScrollRequest()
{
    const std::optional<canvas::DeclarationId> id = m_controller->takeScrollRequest();
    if (!id)
        return;
    platform::postToMain(m_list, scrollDelayMs, [list = m_list, id = *id] { list->scrollToVariable(id); });
}

} // namespace velorin::variables
