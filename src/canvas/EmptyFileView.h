#pragma once

#include "EmptyStateView.h"

namespace velorin::canvas {

class CanvasController;

// The Rulesets tab of a file with nothing to show as a card (no ruleset, or
// only raw at-rule blocks), whatever the filter: the file's name, what is
// missing, what rulesets and variables are, and buttons that start the
// first of each. Variables are offered only while the file defines none.
class EmptyFileView : public EmptyStateView
{
    Q_OBJECT

public:
    // controller: not owned; must outlive the view.
    explicit EmptyFileView(CanvasController *controller, QWidget *parent = nullptr);

    // Shows the controller's file as it is now.
    void refresh();

private:
    CanvasController *m_controller; // not owned
};

} // namespace velorin::canvas
