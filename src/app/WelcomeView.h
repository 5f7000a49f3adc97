#pragma once

#include "AppLook.h"
#include "ThemedWidget.h"

#include <QPointer>

class QLabel;

namespace velorin::workspace {
class Workspace;
}

namespace velorin::app {

class ProminentButton;

// What a window shows when there is nothing to edit: the application's mark,
// name and tagline, three lines on what it does, and "Open Folder…", which
// lets the user choose a folder for this window.
//
// The chosen folder opens in this window's workspace. When the workspace
// already shows a folder (the screen stands in the canvas column while no
// file is selected), that folder is closed first through the workspace's own
// close, which asks about unsaved files; answering Cancel, or a failed
// write, keeps it.
class WelcomeView : public ThemedWidget
{
    Q_OBJECT

public:
    // workspace: not owned; must outlive this view.
    explicit WelcomeView(workspace::Workspace *workspace, QWidget *parent = nullptr);

    ProminentButton *openFolderButton() const { return m_openFolderButton; }

protected:
    void applyLook() override;

private:
    // Runs the folder chooser one turn after the click, so the button's own
    // event handling ends before the modal loop starts.
    void chooseFolder();

    workspace::Workspace *m_workspace;             // not owned
    QLabel *m_mark = nullptr;                      // owned (child)
    QList<QLabel *> m_featureIcons;                // owned (children)
    QList<QLabel *> m_secondaryLabels;             // owned (children)
    ProminentButton *m_openFolderButton = nullptr; // owned (child)
};

} // namespace velorin::app
