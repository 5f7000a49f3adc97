/*
 * Fills the placeholder view with texts for the controller's file and ties its two buttons to the
 * sheets. The texts are set by refresh(), once at construction and then whenever a caller asks;
 * nothing here listens for changes of the file.
 */
#include "VariablesEmptyState.h"

#include "VariablesController.h"

#include "workspace/Workspace.h"

#include <QAbstractButton>
#include <QLabel>

namespace velorin::variables {

VariablesEmptyState::VariablesEmptyState(VariablesController *controller, QWidget *parent)
    : EmptyStateView(Leading::NewVariable, parent)
    , m_controller(controller)
{
    setObjectName(u"variablesEmptyState"_qs);
    nameLabel()->setObjectName(u"variablesEmptyName"_qs);
    subtitleLabel()->setObjectName(u"variablesEmptySubtitle"_qs);
    rulesetsRow()->setObjectName(u"rulesetsFeature"_qs);

    connect(newRulesetButton(), &QAbstractButton::clicked, this,
            [this] { m_controller->workspace()->setShouldShowNewRulesetSheet(true); });
    connect(newVariableButton(), &QAbstractButton::clicked, this, [this] { m_controller->openNewVariableSheet(); });
    refresh();
}

void VariablesEmptyState::refresh()
{
    const model::CSSFilePtr &file = m_controller->file();
    // No file counts as an empty one, shown with a blank name, so both cases offer the rulesets
    // part as well.
    const bool fileIsEmpty = !file || file->rulesets().isEmpty();
    showState(file ? file->name() : QString(),
              fileIsEmpty ? tr("This file is empty.") : tr("This file has no variables yet."), fileIsEmpty, true);
}

} // namespace velorin::variables
