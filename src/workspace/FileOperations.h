#pragma once

#include "model/CSSFile.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velorin::workspace {

class FolderWatch;
class Workspace;

// The file and folder operations of a workspace: creating, duplicating,
// renaming, deleting, moving and revealing items of the open folder. Each
// acts on the disk first and then brings the workspace's files in line;
// Workspace's functions of the same names state what a caller may rely on.
// Main thread only.
class FileOperations
{
    Q_DECLARE_TR_FUNCTIONS(FileOperations)

public:
    // The workspace and its watch must outlive this object (the workspace
    // owns both).
    FileOperations(Workspace &workspace, FolderWatch &watch);

    void createNewFile();
    void createNewFile(const std::optional<QUrl> &directory);
    void createNewFolder(const std::optional<QUrl> &directory);
    void duplicateFile(const model::CSSFilePtr &file);
    void renameFile(const model::CSSFilePtr &file, const QString &typedName);
    void renameFolder(const QUrl &folder, const QString &typedName);
    void deleteFile(const model::CSSFilePtr &file);
    void deleteFolder(const QUrl &folder);
    bool moveItem(const QUrl &source, const QUrl &destinationFolder);
    void showInFileManager(const model::CSSFilePtr &file);
    void showFolderInFileManager(const QUrl &folder);

private:
    // Selects file and no ruleset.
    void selectNewFile(const model::CSSFilePtr &file);
    // Selects the first file of the workspace's that fails isLeaving, and no
    // ruleset, when the selected file is leaving.
    template<typename Predicate>
    void moveSelectionOffFiles(Predicate &&isLeaving);
    // Sets the workspace's files to the list sorted in path order.
    void setFilesSorted(QList<model::CSSFilePtr> files);
    // Gives every loaded file under oldPrefix (a folder path ending in "/")
    // the same relative path under newPrefix, and the unreadable ones too.
    void moveFilesUnder(const QString &oldPrefix, const QString &newPrefix);
    // Shows the item at path in the file manager, and tells the user when
    // there is none.
    void showItem(const QString &path);
    // Tells the user an item could not go to the trash.
    void reportTrashFailure(const QString &name, const QString &reason) const;
    // The files with unsaved edits at path, or below it, in other
    // workspaces.
    QList<model::CSSFilePtr> unsavedFilesElsewhere(const QString &path) const;

    Workspace &m_workspace; // not owned
    FolderWatch &m_watch;   // not owned
};

} // namespace velorin::workspace
