#pragma once

#include <QWidget>

namespace velorin::workspace {
class Workspace;
}

namespace velorin::canvas {
class CanvasController;
class CanvasFrame;
} // namespace velorin::canvas

namespace velorin::variables {
class VariablesController;
}

namespace velorin::app {

class SplitView;

// The right-hand side of a window on a folder with stylesheets: the centre
// column (the canvas of the selected file under its name and "Edited" mark,
// or the welcome screen while no file is selected) beside the property
// panel (the selected ruleset's declarations, or "Select a Node").
//
// The panel is shown exactly on the Rulesets tab while the selected file has
// rulesets; a request to add a declaration switches to the Rulesets tab first.
class MainDetailView : public QWidget
{
    Q_OBJECT

public:
    // workspace, canvasController and variablesController (the window's):
    // not owned; must outlive this view.
    MainDetailView(workspace::Workspace *workspace, canvas::CanvasController *canvasController,
                   variables::VariablesController *variablesController, QWidget *parent = nullptr);

    SplitView *splitView() const { return m_split; }
    // The canvas in the centre column.
    canvas::CanvasFrame *canvasFrame() const { return m_canvasFrame; }
    bool showsPropertyPanel() const;
    // Lowers the columns' minimum widths by scale (at most 1), for a screen
    // too small for them.
    void scaleMinimumWidths(double scale);
    // The width the canvas and the panel need side by side, also while the
    // panel is hidden.
    int columnsMinimumWidth() const;

private:
    void workspaceChanged();

    workspace::Workspace *m_workspace;            // not owned
    SplitView *m_split = nullptr;                 // owned (child)
    canvas::CanvasFrame *m_canvasFrame = nullptr; // owned (a descendant)
    // The add-declaration request as last seen, to act on its rise only.
    bool m_lastShouldAddProperty = false;
};

} // namespace velorin::app
