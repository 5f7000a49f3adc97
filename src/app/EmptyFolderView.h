#pragma once

#include "AppLook.h"
#include "ThemedWidget.h"

class QLabel;
class QPushButton;

namespace velorin::workspace {
class Workspace;
}

namespace velorin::app {

class ProminentButton;

// What a window shows when its folder holds no stylesheet: says so with the
// folder's name (or that the folder itself is gone), and offers to create a
// first stylesheet or to choose another folder for this window.
class EmptyFolderView : public ThemedWidget
{
    Q_OBJECT

public:
    // workspace: not owned; must outlive this view.
    explicit EmptyFolderView(workspace::Workspace *workspace, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_message; }
    ProminentButton *newFileButton() const { return m_newFileButton; }
    QPushButton *openDifferentFolderButton() const { return m_openDifferentFolderButton; }

protected:
    void applyLook() override;

private:
    // The message names the workspace's folder, which can change while shown.
    void updateMessage();

    workspace::Workspace *m_workspace;                  // not owned
    QLabel *m_mark = nullptr;                           // owned (child)
    QLabel *m_message = nullptr;                        // owned (child)
    ProminentButton *m_newFileButton = nullptr;         // owned (child)
    QPushButton *m_openDifferentFolderButton = nullptr; // owned (child)
};

} // namespace velorin::app
