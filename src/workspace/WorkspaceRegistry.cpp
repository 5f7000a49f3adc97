/*
 * Holds the registered workspaces in one list and answers each lookup by walking it from the
 * front, so the earliest registration wins. Registering and unregistering change that list, while
 * the queries read it in place. Settling and saving run workspace code that may change the list,
 * so they walk a copy.
 */
#include "WorkspaceRegistry.h"

#include "FilePaths.h"

#include <algorithm>

namespace velorin::workspace {

WorkspaceRegistry &WorkspaceRegistry::shared()
{
    static WorkspaceRegistry instance;
    return instance;
}

void WorkspaceRegistry::registerWorkspace(const WorkspacePtr &workspace)
{
    // Compares pointers, not folders: two workspaces showing the same folder can both be
    // registered.
    if (!workspace || m_workspaces.contains(workspace))
        return;
    m_workspaces.append(workspace);
}

void WorkspaceRegistry::unregisterWorkspace(const Workspace *workspace)
{
    // Keep the workspace alive until the list is rewritten: the registry
    // may hold its last reference.
    const QList<WorkspacePtr> previous = m_workspaces;
    // The raw pointer is only compared, and null matches nothing because registerWorkspace()
    // refuses null entries.
    m_workspaces.removeIf([workspace](const WorkspacePtr &entry) { return entry.get() == workspace; });
    Workspace::rewriteSessionWindowsList();
}

WorkspacePtr WorkspaceRegistry::any() const
{
    return m_workspaces.isEmpty() ? WorkspacePtr() : m_workspaces.first();
}

WorkspacePtr WorkspaceRegistry::anyEmpty() const
{
    for (const WorkspacePtr &workspace : m_workspaces) {
        if (!workspace->folderUrl())
            return workspace;
    }
    return nullptr;
}

WorkspacePtr WorkspaceRegistry::workspaceForFolder(const QUrl &folder) const
{
    // Both sides are standardized, so "/work/old/../css" finds a workspace opened on "/work/css".
    const QString wanted = FilePaths::standardized(FilePaths::path(folder));
    for (const WorkspacePtr &workspace : m_workspaces) {
        const std::optional<QUrl> &open = workspace->folderUrl();
        if (open && FilePaths::standardized(FilePaths::path(*open)) == wanted)
            return workspace;
    }
    return nullptr;
}

void WorkspaceRegistry::settleAllFiles()
{
    // A copy: a step's slot may close a window.
    const QList<WorkspacePtr> workspaces = m_workspaces;
    // The copy also holds references, so a workspace unregistered midway stays alive and is still
    // settled.
    for (const WorkspacePtr &workspace : workspaces)
        workspace->settleFiles();
}

bool WorkspaceRegistry::hasAnyUnsaved() const
{
    // Stops at the first workspace with changes; an empty registry gives false.
    return std::any_of(m_workspaces.cbegin(), m_workspaces.cend(),
                       [](const WorkspacePtr &workspace) { return workspace->hasAnyUnsavedChanges(); });
}

QList<model::CSSFilePtr> WorkspaceRegistry::allUnsavedFiles() const
{
    QList<model::CSSFilePtr> unsaved;
    for (const WorkspacePtr &workspace : m_workspaces) {
        for (const model::CSSFilePtr &file : workspace->files()) {
            if (file->hasUnsavedChanges())
                unsaved.append(file);
        }
    }
    return unsaved;
}

QList<FileSaveFailure> WorkspaceRegistry::saveAll()
{
    QList<FileSaveFailure> failures;
    // A copy: saving runs code that may register or unregister windows.
    const QList<WorkspacePtr> workspaces = m_workspaces;
    // Workspaces registered during the loop are not saved by this call; an empty result means no
    // workspace reported a failure.
    for (const WorkspacePtr &workspace : workspaces)
        failures.append(workspace->saveAllFiles());
    return failures;
}

} // namespace velorin::workspace
