#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace velorin::workspace {

class PathWatcher;
class Workspace;

// The watches of a workspace's open folder: every folder found below it,
// every loaded file on disk and every unreadable one, and the nearest
// existing folder above it. Watches are set up a few hundred per turn of the
// event loop, so that a tree of thousands of folders and files does not hold
// the main thread while each one is. What the system reports is passed on
// as it comes, uncoalesced; FolderRescan gathers it. Main thread only.
class FolderWatch : public QObject
{
    Q_OBJECT

public:
    // The workspace must outlive this object (it owns it).
    explicit FolderWatch(const Workspace &workspace);
    ~FolderWatch() override;

    // Drops every watch, then watches directories, the workspace's files and
    // the folder above the open folder.
    void start(const QStringList &directories);
    // Drops every watch and every queued one; the events not yet delivered
    // go with them.
    void stop();

    // True while watches are still queued to be set up, when a change there
    // may go unnoticed.
    bool isSettingUp() const { return !m_watchQueue.isEmpty(); }
    // Whether the system would not watch the loaded file at path.
    bool isUnwatchable(const QString &path) const { return m_unwatchableFiles.contains(path); }
    bool hasWatchedDirectories() const { return !m_watchedDirectoryPaths.isEmpty(); }

    // Watches the loaded files that are on disk, and the unreadable ones,
    // that are not watched yet, and drops the watches of files no longer
    // loaded.
    void watchFiles();
    // Watches the nearest folder above the open folder at rootPath that
    // exists (and only that one): its parent while it is there.
    void watchFolderAbove(const QString &rootPath);
    // Watches directoryPath unless it is watched already; a folder that
    // cannot be watched (gone, or out of system watches) is not recorded, so
    // the next reload tries again.
    void attachWatcher(const QString &directoryPath);
    // attachWatcher() for many folders.
    void attachWatchers(const QStringList &directoryPaths);
    // Drops the watch of a folder that is gone.
    void dropDirectory(const QString &directory);
    // Drops the watches of the folders found (the open folder's among them).
    void unwatchDirectories();
    // The system drops the watch of a folder that is deleted or moved away;
    // one made again at its path looks known to a scan. Watches again each
    // of the listed folders that lost its watch; true when there was one.
    bool rewatchListedDirectories(const QStringList &listedDirectories);

Q_SIGNALS:
    // A watched folder of the tree changed (entries added, removed, renamed).
    void directoryChanged(const QString &path);
    // A watched file was written, renamed or removed.
    void fileChanged(const QString &path);
    // The folder watched above the open folder changed.
    void folderAboveChanged();

private:
    // Queues paths (files or folders) to be watched, and sets up the first
    // slice at once unless a slice is already due.
    void queueWatches(const QStringList &paths, bool files);
    void attachQueuedWatchers();

    const Workspace &m_workspace;     // not owned
    PathWatcher *m_watcher = nullptr; // owned (child); null while not watching
    QSet<QString> m_watchedDirectoryPaths;
    // The folder watched above the open one (see watchFolderAbove()); empty
    // while none is.
    QString m_watchedAncestorPath;
    // Loaded files the system would not watch.
    QSet<QString> m_unwatchableFiles;

    // The folders and files queueWatches() will watch on the next turns,
    // their paths, and the single-shot timer that takes them (owned).
    struct QueuedWatch
    {
        QString path;
        bool isFile = false;
    };
    QList<QueuedWatch> m_watchQueue;
    QSet<QString> m_queuedWatchPaths;
    QTimer m_watchTimer;
};

} // namespace velorin::workspace
