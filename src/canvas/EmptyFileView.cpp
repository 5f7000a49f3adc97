/*
 * Fills the inherited empty screen for the controller's current file and connects its two buttons
 * to the controller's sheets. The constructor ends with a first refresh(); nothing here listens
 * for changes of the file, so later ones show only when refresh() is called again.
 */
#include "EmptyFileView.h"

#include "CanvasController.h"

#include "workspace/Workspace.h"

#include <QAbstractButton>
#include <QLabel>

namespace velorin::canvas {

EmptyFileView::EmptyFileView(CanvasController *controller, QWidget *parent)
    : EmptyStateView(Leading::NewRuleset, parent)
    , m_controller(controller)
{
    setObjectName(u"emptyFileView"_qs);
    nameLabel()->setObjectName(u"emptyFileName"_qs);
    subtitleLabel()->setObjectName(u"emptyFileSubtitle"_qs);
    variablesRow()->setObjectName(u"variablesFeature"_qs);

    connect(newRulesetButton(), &QAbstractButton::clicked, this, [this] { m_controller->openNewRulesetSheet(); });
    connect(newVariableButton(), &QAbstractButton::clicked, this, [this] {
        m_controller->workspace()->setCanvasTab(workspace::CanvasTab::Variables);
        m_controller->openNewVariableSheet();
    });
    refresh();
}

void EmptyFileView::refresh()
{
    const model::CSSFilePtr &file = m_controller->file();
    // A null file counts as one without variables: the name is then blank and both features are
    // offered.
    const bool hasVariables = file && file->customPropertyCount() > 0;
    showState(file ? file->name() : QString(),
              hasVariables ? tr("This file has no rulesets yet.") : tr("This file is empty."), true, !hasVariables);
}

} // namespace velorin::canvas
