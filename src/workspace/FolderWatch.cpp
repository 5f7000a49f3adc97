/*
 * Keeps file-system watches on a folder tree, its stylesheets and the nearest existing folder
 * above it. Requests for folders and files are filtered against what is already watched, then go
 * through one queue that is taken in slices, one per timer turn, and handed to PathWatcher. The
 * outcome of each slice decides what is recorded, and later calls read those records to tell what
 * is new. The folder above skips the queue and is watched at once. Without a watcher, before
 * start() or after stop(), requests to add watches do nothing.
 */
#include "FolderWatch.h"

#include "FilePaths.h"
#include "PathWatcher.h"
#include "Workspace.h"

#include <QFileInfo>

#include <algorithm>

namespace velorin::workspace {

using model::CSSFilePtr;

namespace {

// Beyond this many listed folders a rescan looks the live watches up in a
// set rather than the watcher's list.
constexpr qsizetype linearLookupLimit = 32;

// Setting up a watch costs some 20 microseconds (status calls and the
// system's watch); this many are set up per turn of the event loop, a few
// milliseconds.
constexpr qsizetype watchesPerTurn = 200;

} // namespace

FolderWatch::FolderWatch(const Workspace &workspace)
    : m_workspace(workspace)
{
    // With a zero interval, the timer fires on the next turn of the event loop; being single-shot,
    // it runs again only when a slice leaves entries behind.
    m_watchTimer.setSingleShot(true);
    m_watchTimer.setInterval(0);
    connect(&m_watchTimer, &QTimer::timeout, this, &FolderWatch::attachQueuedWatchers);
}

FolderWatch::~FolderWatch() = default;

void FolderWatch::start(const QStringList &directories)
{
    stop();
    m_watcher = new PathWatcher(this);
    // Both kinds of folder report through the same signal, so the path alone tells the folder
    // above from those of the tree.
    connect(m_watcher, &PathWatcher::directoryChanged, this, [this](const QString &path) {
        if (path == m_watchedAncestorPath)
            Q_EMIT folderAboveChanged();
        else
            Q_EMIT directoryChanged(path);
    });
    connect(m_watcher, &PathWatcher::fileChanged, this, &FolderWatch::fileChanged);
    // The folders' first slice runs at once, and if some are left, the files queue behind them.
    // With 500 folders and 300 files, 200 folders are taken here and the next three turns take 200
    // folders, then 100 folders and 100 files, then 200 files.
    attachWatchers(directories);
    watchFiles();
    if (m_workspace.folderUrl())
        watchFolderAbove(FilePaths::path(*m_workspace.folderUrl()));
}

void FolderWatch::stop()
{
    // The queue is emptied along with the watcher, since entries left in it would be set up in the
    // watcher start() makes next.
    m_watchTimer.stop();
    m_watchQueue.clear();
    m_queuedWatchPaths.clear();
    delete m_watcher; // its pending events go with it
    m_watcher = nullptr;
    m_watchedDirectoryPaths.clear();
    m_watchedAncestorPath.clear();
    m_unwatchableFiles.clear();
}

void FolderWatch::watchFiles()
{
    if (!m_watcher)
        return;
    // Asking the watcher, not a record kept here, lets a file whose watch the system dropped
    // (deleted or replaced) count as unwatched and be added again.
    const QStringList watchedList = m_watcher->files();
    const QSet<QString> watched(watchedList.cbegin(), watchedList.cend());
    QSet<QString> loaded;
    loaded.reserve(m_workspace.files().size());
    QStringList added;
    for (const CSSFilePtr &file : m_workspace.files()) {
        const QString path = m_workspace.filePath(*file);
        loaded.insert(path);
        if (!watched.contains(path) && !m_unwatchableFiles.contains(path) && !file->isMissingOnDisk()
            && !m_queuedWatchPaths.contains(path)) {
            added.append(path);
        }
    }
    // An unreadable file rewritten in place as text changes no folder.
    const QHash<QString, platform::TextFile::ReadFailure> &unreadable = m_workspace.unreadableFiles();
    for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it) {
        const QString &path = it.key();
        loaded.insert(path);
        if (!watched.contains(path) && !m_unwatchableFiles.contains(path) && !m_queuedWatchPaths.contains(path))
            added.append(path);
    }
    // Files renamed, moved or dropped since.
    QStringList gone;
    for (const QString &path : watched) {
        if (!loaded.contains(path))
            gone.append(path);
    }
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    queueWatches(added, true);
}

void FolderWatch::watchFolderAbove(const QString &rootPath)
{
    // If the root is /a/b/c and /a/b is gone too, this settles on /a.
    QString ancestor = FilePaths::removingLastComponent(rootPath);
    while (!ancestor.isEmpty() && !QFileInfo(ancestor).isDir())
        ancestor = FilePaths::removingLastComponent(ancestor);
    if (!m_watcher)
        return;
    // The recorded path is not proof enough: a folder deleted and made again has lost its watch
    // while its path still matches.
    if (!ancestor.isEmpty() && ancestor == m_watchedAncestorPath && m_watcher->isWatchingDirectory(ancestor))
        return;
    if (!m_watchedAncestorPath.isEmpty())
        m_watcher->removePath(m_watchedAncestorPath);
    // Cleared before the attempt, so a refused watch leaves no record and the next call tries
    // again.
    m_watchedAncestorPath.clear();
    if (!ancestor.isEmpty() && m_watcher->addPath(ancestor))
        m_watchedAncestorPath = ancestor;
}

void FolderWatch::attachWatcher(const QString &directoryPath)
{
    attachWatchers({directoryPath});
}

void FolderWatch::attachWatchers(const QStringList &directoryPaths)
{
    if (!m_watcher)
        return;
    QStringList adding;
    for (const QString &path : directoryPaths) {
        if (!m_watchedDirectoryPaths.contains(path))
            adding.append(path);
    }
    queueWatches(adding, false);
}

void FolderWatch::dropDirectory(const QString &directory)
{
    if (m_watchedDirectoryPaths.remove(directory) && m_watcher)
        m_watcher->removePath(directory);
}

void FolderWatch::unwatchDirectories()
{
    if (m_watcher && !m_watchedDirectoryPaths.isEmpty())
        m_watcher->removePaths(QStringList(m_watchedDirectoryPaths.cbegin(), m_watchedDirectoryPaths.cend()));
    m_watchedDirectoryPaths.clear();
}

bool FolderWatch::rewatchListedDirectories(const QStringList &listedDirectories)
{
    if (!m_watcher || listedDirectories.isEmpty())
        return false;
    // An empty set means each folder is looked up on its own. That also covers a long list when
    // the watcher holds no folders, with the same answer.
    const QSet<QString> liveSet = [&] {
        if (listedDirectories.size() <= linearLookupLimit)
            return QSet<QString>();
        const QStringList live = m_watcher->directories();
        return QSet<QString>(live.cbegin(), live.cend());
    }();
    bool rewatched = false;
    for (const QString &directory : listedDirectories) {
        const bool watched =
            liveSet.isEmpty() ? m_watcher->isWatchingDirectory(directory) : liveSet.contains(directory);
        // A queued folder has no watch yet but has not lost one, so it is left to its turn.
        if (watched || m_queuedWatchPaths.contains(directory))
            continue;
        // The stale record has to go first, because attachWatchers() skips every folder still
        // recorded.
        m_watchedDirectoryPaths.remove(directory);
        attachWatcher(directory);
        // True says that a watch was asked for again; it may still be queued or be refused.
        rewatched = true;
    }
    return rewatched;
}

void FolderWatch::queueWatches(const QStringList &paths, bool files)
{
    if (!m_watcher || paths.isEmpty())
        return;
    for (const QString &path : paths) {
        m_watchQueue.append({path, files});
        m_queuedWatchPaths.insert(path);
    }
    // An active timer means entries are already waiting, so the new ones just join the end and the
    // per-turn limit holds across calls.
    if (!m_watchTimer.isActive())
        attachQueuedWatchers();
}

void FolderWatch::attachQueuedWatchers()
{
    if (!m_watcher)
        return;
    const qsizetype count = std::min(m_watchQueue.size(), watchesPerTurn);
    QStringList slice;
    slice.reserve(count);
    QSet<QString> sliceFiles;
    for (qsizetype index = 0; index < count; ++index) {
        const QueuedWatch &watch = m_watchQueue.at(index);
        // From here on the path counts as queued no longer; the result below decides whether it is
        // recorded.
        m_queuedWatchPaths.remove(watch.path);
        if (watch.isFile) {
            // Renamed, moved or deleted since it was queued.
            if (!QFileInfo(watch.path).isFile())
                continue;
            sliceFiles.insert(watch.path);
        }
        slice.append(watch.path);
    }
    m_watchQueue.remove(0, count);
    const QStringList failed = slice.isEmpty() ? QStringList() : m_watcher->addPaths(slice);
    const QSet<QString> failedSet(failed.cbegin(), failed.cend());
    // A watched file needs no record here, since watchFiles() asks the watcher for its files. A
    // refused file that still exists is noted as unwatchable, while one that vanished meanwhile is
    // not, so it can be tried again if it returns.
    for (const QString &path : std::as_const(slice)) {
        if (sliceFiles.contains(path)) {
            // A file that cannot be watched (the system's watches used up)
            // is not tried again, which would fail, and warn, at every
            // reload; another program's change to it is still caught before
            // it is saved.
            if (failedSet.contains(path) && QFileInfo(path).isFile())
                m_unwatchableFiles.insert(path);
        } else if (!failedSet.contains(path)) {
            m_watchedDirectoryPaths.insert(path);
        }
    }
    if (!m_watchQueue.isEmpty())
        m_watchTimer.start();
}

} // namespace velorin::workspace
