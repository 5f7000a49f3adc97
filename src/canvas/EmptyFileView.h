#pragma once

#include <QWidget>

class QLabel;

namespace velorin::canvas {

class CanvasController;
class EmptyFileButton;

// The nodes tab of a file with nothing to show as a card (no ruleset, or
// only raw at-rule blocks), whatever the filter: the file's name, what is
// missing, what rulesets and variables are, and buttons that start the
// first of each. Variables are offered only while the file defines none.
class EmptyFileView : public QWidget
{
    Q_OBJECT

public:
    // controller: not owned; must outlive the view.
    explicit EmptyFileView(CanvasController *controller, QWidget *parent = nullptr);

    // Shows the controller's file as it is now.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyLook();

    CanvasController *m_controller; // not owned
    QLabel *m_name = nullptr;       // owned (children), as are the rest
    QLabel *m_subtitle = nullptr;
    QWidget *m_variablesRow = nullptr;
    EmptyFileButton *m_newRuleset = nullptr;
    EmptyFileButton *m_newVariable = nullptr;
    QList<QLabel *> m_details;
};

} // namespace velorin::canvas
