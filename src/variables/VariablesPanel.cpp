#include "VariablesPanel.h"

#include "VariableList.h"
#include "VariablesController.h"
#include "VariablesEmptyState.h"
#include "VariablesListModel.h"
#include "VariablesListView.h"

#include "canvas/CanvasController.h"
#include "platform/MainQueue.h"
#include "workspace/Workspace.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace velorin::variables {

namespace {

constexpr int scrollDelayMs = 50;
// How often a held fill looks whether it may go on.
constexpr int heldFillPollMs = 5;

// The default slices: how long one turn of the event loop derives
// variables: adding the rows it gives to the list and laying them out takes
// as long again or longer, and the window should answer within a few tens of
// milliseconds meanwhile. The first slice may take longer: most files are
// read whole in it, and the list then changes in one turn, as the user typed
// or edited.
VariablesPanel::FillPacing fillPacing;

// A slice of ms that reads at most as many rulesets as the pacing allows.
std::pair<QDeadlineTimer, qsizetype> sliceOf(int ms)
{
    return {QDeadlineTimer(ms),
            fillPacing.rulesetsPerSlice > 0 ? fillPacing.rulesetsPerSlice : std::numeric_limits<qsizetype>::max()};
}

} // namespace

void VariablesPanel::setFillPacing(const FillPacing &pacing)
{
    fillPacing = pacing;
}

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
    releaseVariableRows(std::exchange(m_pending, {}), GiveBack::Yes);
}

void VariablesPanel::refreshNow()
{
    m_refreshPending = false;
    startDerivation();
    deriveSlice(QDeadlineTimer(QDeadlineTimer::Forever), std::numeric_limits<qsizetype>::max(), std::nullopt, true);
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
    startDerivation();
    const auto [deadline, mostRulesets] = sliceOf(fillPacing.firstSliceMs);
    std::optional<VariableListDerivation::EnoughRows> enough;
    if (m_list->listModel()->rowCount() == 0)
        enough = VariableListDerivation::EnoughRows{m_list->rowsOnScreen(), QDeadlineTimer(fillPacing.firstScreenMs)};
    deriveSlice(deadline, mostRulesets, enough, true);
}

void VariablesPanel::startDerivation()
{
    followFile(m_controller->file());
    ++m_generation;
    m_derivation = std::make_unique<VariableListDerivation>(m_controller->listDerivation());
    m_query = m_controller->searchQuery();
    releaseVariableRows(std::exchange(m_pending, {}), GiveBack::No);
    m_pendingBeginning = {};
    m_appending = false;
    m_reserved = false;
}

void VariablesPanel::deriveSlice(QDeadlineTimer deadline, qsizetype mostRulesets,
                                 std::optional<VariableListDerivation::EnoughRows> enough, bool first)
{
    VariablesListModel *model = m_list->listModel();
    // While a list shown whole stays, nothing new is shown before the new
    // list is whole: room for it is made before it is read.
    const bool showsWhole = model->isComplete() && model->rowCount() > 0;
    if (!m_reserved && (showsWhole || !first)) {
        // Room for the rest at once: growing lists of hundreds of thousands
        // of rows would move them all, several times over. Not before the
        // first screen of a list being shown; and counted over as many
        // slices as it takes, as counting visits every ruleset of the file.
        if (const std::optional<qsizetype> declarations = m_derivation->countDeclarations(deadline)) {
            const qsizetype groups = std::min(*declarations, m_derivation->rulesetCount());
            if (m_appending)
                model->reserve(*declarations, groups);
            else
                m_pending.reserve(*declarations, groups);
            m_reserved = true;
        } else if (showsWhole) {
            scheduleSlice();
            return;
        }
    }
    VariableLists part = m_derivation->derive(deadline, mostRulesets, enough);
    const bool complete = m_derivation->isComplete();
    const auto completeness =
        complete ? VariablesListModel::Completeness::Complete : VariablesListModel::Completeness::Partial;
    if (m_appending) {
        m_list->append(std::move(part), completeness);
    } else {
        // The new rows are made as they come, and compared with those shown
        // as they come: the list takes them in one short turn.
        m_pending.append(std::move(part));
        m_pendingBeginning.advance(model->lists(), !model->isComplete(), m_pending.lists, complete);
        // A list shown whole stays until the new one is whole; one still
        // filling (or nothing) gives way as soon as the new one has as many
        // rows, so that rows never go and come back while it fills.
        const bool showsPart = !model->isComplete() || model->rowCount() == 0;
        const qsizetype pendingRows = m_pending.rows.size();
        if (complete || (showsPart && pendingRows > 0 && pendingRows >= model->rowCount())) {
            const bool beginsWithHeld = m_pendingBeginning.holds(model->lists(), !model->isComplete(), m_pending.lists);
            m_list->setRows(std::exchange(m_pending, {}), m_query, completeness, beginsWithHeld);
            m_pendingBeginning = {};
            m_appending = !complete;
        }
    }

    if (!complete) {
        // Until the first list is whole, nobody knows yet that the file
        // has no variables: the list shows what it has, if only nothing.
        if (model->rowCount() > 0 || !m_filledOnce)
            m_stack->setCurrentWidget(m_list);
        scheduleSlice();
        return;
    }
    m_derivation.reset();
    m_appending = false;
    m_filledOnce = true;
    if (model->lists().entryCount == 0) {
        m_emptyState->refresh();
        m_stack->setCurrentWidget(m_emptyState);
        // A scroll request waits for the list.
        return;
    }
    m_stack->setCurrentWidget(m_list);
    serveScrollRequest();
}

void VariablesPanel::serveScrollRequest()
{
    const std::optional<model::DeclarationId> id = m_controller->takeScrollRequest();
    if (!id)
        return;
    platform::postToMain(m_list, scrollDelayMs, [list = m_list, id = *id] { list->scrollToVariable(id); });
}

void VariablesPanel::scheduleSlice()
{
    const bool held = fillPacing.holdAfterFirstSlice;
    platform::postToMain(this, held ? heldFillPollMs : 0, [this, generation = m_generation] {
        if (!m_derivation || generation != m_generation)
            return;
        if (fillPacing.holdAfterFirstSlice) {
            scheduleSlice();
            return;
        }
        const auto [deadline, mostRulesets] = sliceOf(fillPacing.sliceMs);
        deriveSlice(deadline, mostRulesets);
    });
}

} // namespace velorin::variables
