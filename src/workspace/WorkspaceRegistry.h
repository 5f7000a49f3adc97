#pragma once

#include "Workspace.h"

#include <QList>
#include <QUrl>

namespace velorin::workspace {

// The live workspaces, one per open window, for code that belongs to no
// window: finding the window that shows a folder, an empty window, unsaved
// files across windows, and the windows of the saved session.
//
// Workspaces are kept in the order they were first registered, so every
// "first" below, and the order of the saved window list, is reproducible.
// The registry holds its workspaces strongly until they are unregistered.
// Main thread only.
class WorkspaceRegistry
{
public:
    // The application's registry, created on first use and kept until the
    // process ends.
    static WorkspaceRegistry &shared();

    WorkspaceRegistry() = default;
    WorkspaceRegistry(const WorkspaceRegistry &) = delete;
    WorkspaceRegistry &operator=(const WorkspaceRegistry &) = delete;

    // Adds workspace at the end; one already registered keeps its place.
    void registerWorkspace(const WorkspacePtr &workspace);
    // Removes workspace if registered, then rewrites the saved window list
    // (see Workspace::rewriteSessionWindowsList) in any case, so a window
    // that closes leaves the session.
    void unregisterWorkspace(const Workspace *workspace);

    const QList<WorkspacePtr> &all() const { return m_workspaces; }
    // The first workspace, or null when none is registered.
    WorkspacePtr any() const;
    // The first workspace without a folder, or null.
    WorkspacePtr anyEmpty() const;
    // The first workspace whose folder, standardized ("." and ".." and
    // redundant separators removed, links not followed), is folder
    // standardized the same way; null when none is.
    WorkspacePtr workspaceForFolder(const QUrl &folder) const;

    // Workspace::settleFiles() for every workspace: before hasAnyUnsaved()
    // and allUnsavedFiles() are asked at quit.
    void settleAllFiles();
    bool hasAnyUnsaved() const;
    // Each workspace's files with unsaved changes, workspace after workspace
    // and in list order within one. A stylesheet open in two windows gives
    // two entries, one per window's copy.
    QList<model::CSSFilePtr> allUnsavedFiles() const;
    // Saves every changed file of every workspace, going on past failures;
    // returns the files that could not be written.
    QList<FileSaveFailure> saveAll();

private:
    QList<WorkspacePtr> m_workspaces;
};

} // namespace velorin::workspace
