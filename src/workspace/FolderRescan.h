#pragma once

#include "model/CSSFile.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <utility>

namespace velorin::workspace {

class FolderWatch;
class Workspace;
struct ScanResult;

// Loading a workspace's open folder and keeping its files in step with the
// disk. The walks, reads, parses and sorting run on a scanning thread; the
// main thread only applies their results to the workspace, so a large file
// or a deep tree never stalls the windows. What the watches report is
// gathered for a short moment into one rescan; Workspace::reloadFiles()
// says what a rescan brings in. Main thread only.
class FolderRescan : public QObject
{
    Q_OBJECT

public:
    // The workspace and the watch must outlive this object (the workspace
    // owns all of them).
    FolderRescan(Workspace &workspace, FolderWatch &watch);
    ~FolderRescan() override;

    bool isLoading() const { return m_loading; }
    std::optional<double> loadProgress() const { return m_loadProgress; }
    // See Workspace::hasScanPending().
    bool hasScanPending() const;

    // Drops the files shown and starts loading folder; once loaded, selects
    // restoringFilePath's file (and the first ruleset with rulesetSelector)
    // when given and found, else the first file and no ruleset.
    void load(const QUrl &folder, const std::optional<QString> &restoringFilePath,
              const std::optional<QString> &rulesetSelector);
    void setLoading(bool loading);
    // Selects url's file once the load running now is done (the last
    // request wins).
    void deferSelection(const QUrl &url) { m_pendingSelection = url; }

    // Rescans the whole tree now, unless the folder loads.
    void reloadAll();
    // Lists directory again after the usual short gathering.
    void scheduleRescanOf(const QString &directory);

    // For closing the folder, in two steps around the workspace's own
    // writes: drops what an open or a rescan has in flight and the folders
    // found; then forgets the selection to restore and stops watching.
    void dropScans();
    void stop();

private:
    // What a rescan in flight was asked, to apply or repeat it.
    struct RunningRescan
    {
        bool wholeTree = false;
        QSet<QString> directories;
        QSet<QString> retryPaths;
        quint64 filesRevision = 0;
    };

    void finishLoading(ScanResult result);
    // After a load: selects the file and ruleset to restore, else the first
    // file, then the file a selectFile() asked for meanwhile.
    void restoreSelection(const std::optional<QString> &restoringFilePath,
                          const std::optional<QString> &rulesetSelector);

    void startWatching(const QStringList &directories);
    void stopWatching();
    void scheduleReload();

    // Starts a rescan of what the watchers named, unless one runs or the
    // folder loads.
    void startRescan();
    void applyRescan(ScanResult result, const RunningRescan &running);
    // Brings the known folders and their watches in line with what a rescan
    // found; true when folders changed.
    bool applyDirectories(const ScanResult &result);
    // The unreadable files once a rescan found what it found.
    QHash<QString, platform::TextFile::ReadFailure> unreadableAfter(const ScanResult &result,
                                                                    const RunningRescan &running) const;
    // Marks the loaded files of before that vanished as missing when they
    // have unsaved edits, and returns the others that vanished; a file found
    // again is no longer missing. Fills loaded with before's paths.
    QSet<const model::CSSFile *> markVanishedFiles(const QList<model::CSSFilePtr> &before, const ScanResult &result,
                                                   const QSet<QString> &present, QSet<QString> &loaded);
    // Drops the files in dropped and inserts added in path order.
    void replaceFiles(const QSet<const model::CSSFile *> &dropped, const QList<model::CSSFilePtr> &added);
    // Inserts a few new files, sorted, each after the files whose paths sort
    // before or equal to its own.
    void insertSorted(QList<model::CSSFilePtr> &files, QList<model::CSSFilePtr> added) const;
    // Reads again the files of before still loaded that another program
    // changed (only those in the folders listed can have).
    void reloadChangedFiles(const QList<model::CSSFilePtr> &before, const QSet<QString> &present);
    // When the selected file is one of dropped, selects the first file of
    // candidates that is not, and no ruleset.
    void moveSelectionOff(const QSet<const model::CSSFile *> &dropped, const QList<model::CSSFilePtr> &candidates);

    // The open folder is gone: drops its folders' watches and the files
    // without unsaved edits, and keeps those with edits, marked missing.
    void letFolderGo(const QString &rootPath);
    // The folder holding the open folder changed: rescans when the open
    // folder left, came back or was replaced.
    void folderAboveChanged();
    // Forgets the folders found and drops their watches, announcing it.
    void forgetDirectories();

    Workspace &m_workspace; // not owned
    FolderWatch &m_watch;   // not owned
    // Gathers the watchers' events into one rescan. Single-shot, owned.
    QTimer m_reloadTimer;

    // Bumped by every open and close: a scan started before belongs to what
    // was shown then, and its result is dropped.
    quint64 m_scanGeneration = 0;
    bool m_loading = false;
    std::optional<double> m_loadProgress;
    std::optional<QString> m_restoringFilePath;
    std::optional<QString> m_restoringSelector;
    std::optional<QUrl> m_pendingSelection;
    // Which directory the open folder was (device and inode) when last
    // listed; nullopt while it is gone or not listed yet.
    std::optional<std::pair<quint64, quint64>> m_rootIdentity;
    // Every non-hidden directory of the open folder found by the scans.
    QSet<QString> m_knownDirectories;
    // What the watchers named since the last rescan started.
    QSet<QString> m_pendingDirectories;
    bool m_pendingWholeTree = false;
    bool m_rescanRunning = false;
};

} // namespace velorin::workspace
