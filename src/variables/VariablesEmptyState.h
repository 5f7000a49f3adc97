#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace velorin::canvas {
class CanvasController;
}

namespace velorin::variables {

// The variables tab of a file without custom properties: the file's name,
// "This file is empty." (no rulesets) or "This file has no variables yet.",
// what rulesets (only for an empty file) and variables are, and the buttons
// "New Ruleset" (only for an empty file; it raises the workspace's request
// for the new-ruleset sheet) and "New Variable" (it opens the canvas's
// new-variable sheet).
class VariablesEmptyState : public QWidget
{
    Q_OBJECT

public:
    // controller: not owned; must outlive the view.
    explicit VariablesEmptyState(canvas::CanvasController *controller, QWidget *parent = nullptr);

    // Shows the controller's file as it is now.
    void refresh();

    QAbstractButton *newRulesetButton() const { return m_newRuleset; }
    QAbstractButton *newVariableButton() const { return m_newVariable; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyLook();

    canvas::CanvasController *m_controller; // not owned
    QLabel *m_name = nullptr;               // owned (children), as are the rest
    QLabel *m_subtitle = nullptr;
    QWidget *m_rulesetsRow = nullptr;
    QAbstractButton *m_newRuleset = nullptr;
    QAbstractButton *m_newVariable = nullptr;
    QList<QLabel *> m_details;
};

} // namespace velorin::variables
