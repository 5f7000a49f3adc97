#pragma once

#include "canvas/EmptyStateView.h"

namespace velorin::variables {

class VariablesController;

// The variables tab of a file without custom properties: the file's name,
// "This file is empty." (no rulesets) or "This file has no variables yet.",
// what rulesets (only for an empty file) and variables are, and the buttons
// "New Ruleset" (only for an empty file; it raises the workspace's request
// for the new-ruleset sheet) and "New Variable" (it opens the
// new-variable sheet).
class VariablesEmptyState : public canvas::EmptyStateView
{
    Q_OBJECT

public:
    // controller: not owned; must outlive the view.
    explicit VariablesEmptyState(VariablesController *controller, QWidget *parent = nullptr);

    // Shows the controller's file as it is now.
    void refresh();

private:
    VariablesController *m_controller; // not owned
};

} // namespace velorin::variables
