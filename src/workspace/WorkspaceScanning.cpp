// Opening a folder, watching it and bringing the files in step with the
// disk. The walks, reads, parses and sorting run on a scanning thread; the
// main thread only applies their results, and sets the watches up a slice
// per turn, so a large file or a deep tree never stalls the windows.

#include "Workspace.h"

#include "FilePaths.h"
#include "FolderScanner.h"
#include "PathWatcher.h"
#include "RecentFoldersStore.h"
#include "WorkspaceRegistry.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

#include <sys/stat.h>

namespace velorin::workspace {

using model::CSSFilePtr;
using model::CSSRulesetPtr;

namespace {

// Progress is reported in thousandths of the bytes to read.
constexpr int progressSteps = 1000;

// Beyond this many listed folders a rescan looks the live watches up in a
// set rather than the watcher's list.
constexpr qsizetype linearLookupLimit = 32;

// Setting up a watch costs some 20 microseconds (status calls and the
// system's watch); this many are set up per turn of the event loop, a few
// milliseconds.
constexpr qsizetype watchesPerTurn = 200;

// Up to this many files found by a rescan are inserted one by one into the
// sorted list; more are appended and the whole list sorted again.
constexpr qsizetype sortedInsertLimit = 16;

// The threads that walk folders. Each scan spreads its reading and parsing
// over the global pool and waits for it, so it must not hold one of that
// pool's threads itself.
QThreadPool &scanningPool()
{
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool; // lives until the process ends, as its jobs may
        created->setMaxThreadCount(2);
        created->setExpiryTimeout(10000);
        return created;
    }();
    return *pool;
}

QString parentPath(const QString &path)
{
    const QString parent = FilePaths::removingLastComponent(path);
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

bool itemExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Which directory is at path (device and inode), links followed; nullopt
// when none is.
std::optional<std::pair<quint64, quint64>> directoryIdentity(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return std::pair{quint64(status.st_dev), quint64(status.st_ino)};
}

} // namespace

void Workspace::openFolder(const QUrl &url)
{
    setFolderUrl(url);
    platform::UserDefaults::standard().setString(QStringLiteral("lastFolderPath"), FilePaths::path(url));
    RecentFoldersStore::shared().record(url);
    loadFiles(url, std::nullopt, std::nullopt);
}

void Workspace::loadSessionEntry(const SessionWindow &entry)
{
    if (entry.folder.isEmpty() || !itemExists(entry.folder))
        return;
    const QUrl url = QUrl::fromLocalFile(entry.folder);
    if (WorkspaceRegistry::shared().workspaceForFolder(url))
        return;
    setFolderUrl(url);
    loadFiles(url, entry.selectedFile, entry.selectedRuleset);
}

void Workspace::loadFiles(const QUrl &folder, const std::optional<QString> &restoringFilePath,
                          const std::optional<QString> &rulesetSelector)
{
    // Whatever an earlier open or rescan still has in flight is for what is
    // shown now, not for this folder.
    const quint64 generation = ++m_scanGeneration;
    stopWatching();
    m_knownDirectories.clear();
    m_rootIdentity.reset();
    setFolderMissing(false);
    setUnreadableFiles({});
    m_pendingSelection.reset();
    m_rescanRunning = false;

    // The files of the folder open before leave at once rather than being
    // shown, watched and saved as if they belonged to this one.
    if (!m_files.isEmpty()) {
        setSelectedFile(nullptr);
        setSelectedRuleset(nullptr);
        setFiles({});
    }
    m_restoringFilePath = restoringFilePath;
    m_restoringSelector = rulesetSelector;
    m_loadProgress.reset();
    setLoading(true);

    ScanRequest request;
    request.root = FilePaths::path(folder);
    auto *watcher = new QFutureWatcher<ScanResult>(this);
    connect(watcher, &QFutureWatcher<ScanResult>::progressValueChanged, this, [this, generation](int value) {
        if (generation != m_scanGeneration || !m_loading)
            return;
        m_loadProgress = double(value) / progressSteps;
        Q_EMIT loadProgressChanged();
    });
    connect(watcher, &QFutureWatcher<ScanResult>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_scanGeneration || watcher->future().resultCount() == 0)
            return;
        finishLoading(watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run(&scanningPool(), [request](QPromise<ScanResult> &promise) {
        promise.setProgressRange(0, progressSteps);
        promise.addResult(FolderScanner::scan(request, [&promise](qint64 done, qint64 total) {
            if (total > 0)
                promise.setProgressValue(int(done * progressSteps / total));
        }));
    }));
}

void Workspace::finishLoading(ScanResult result)
{
    const QString rootPath = FilePaths::path(*m_folderUrl);
    QList<CSSFilePtr> files;
    files.reserve(qsizetype(result.stylesheets.size()));
    for (ScannedStylesheet &stylesheet : result.stylesheets)
        files.append(FolderScanner::makeFile(std::move(stylesheet)));
    result.stylesheets.clear(); // the scan gave them in path order
    m_knownDirectories = QSet<QString>(result.addedDirectories.cbegin(), result.addedDirectories.cend());
    if (result.rootListed)
        m_rootIdentity = directoryIdentity(rootPath);
    else
        setFolderMissing(!QFileInfo(rootPath).isDir());
    QHash<QString, platform::TextFile::ReadFailure> unreadable;
    for (const auto &[path, failure] : std::as_const(result.unreadable))
        unreadable.insert(path, failure);
    setFiles(std::move(files));
    setUnreadableFiles(std::move(unreadable));
    startWatching(result.rootListed ? result.addedDirectories : QStringList{rootPath});
    setLoading(false);

    // Keep the files alive across the selection handlers, which may run any
    // code.
    const QList<CSSFilePtr> loaded = m_files;
    const std::optional<QString> restoringFilePath = std::exchange(m_restoringFilePath, std::nullopt);
    const std::optional<QString> rulesetSelector = std::exchange(m_restoringSelector, std::nullopt);
    bool restored = false;
    if (restoringFilePath) {
        for (const CSSFilePtr &file : loaded) {
            if (!platform::canonicallyEqual(FilePaths::path(file->url()), *restoringFilePath))
                continue;
            setSelectedFile(file);
            CSSRulesetPtr ruleset;
            if (rulesetSelector) {
                for (const CSSRulesetPtr &candidate : file->rulesets()) {
                    if (candidate->selector() == *rulesetSelector) {
                        ruleset = candidate;
                        break;
                    }
                }
            }
            setSelectedRuleset(std::move(ruleset));
            restored = true;
            break;
        }
    }
    if (!restored) {
        setSelectedFile(loaded.isEmpty() ? CSSFilePtr() : loaded.first());
        setSelectedRuleset(nullptr);
    }
    if (const std::optional<QUrl> pending = std::exchange(m_pendingSelection, std::nullopt))
        selectFile(*pending);
    Q_EMIT filesLoaded();
}

void Workspace::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    if (!loading)
        m_loadProgress.reset();
    Q_EMIT changed();
    Q_EMIT loadingChanged();
}

void Workspace::selectFile(const QUrl &url)
{
    if (m_loading) {
        m_pendingSelection = url;
        return;
    }
    const QString wanted = FilePaths::standardized(FilePaths::path(url));
    for (const CSSFilePtr &file : std::as_const(m_files)) {
        if (FilePaths::standardized(FilePaths::path(file->url())) == wanted) {
            setSelectedFile(file);
            return;
        }
    }
}

void Workspace::startWatching(const QStringList &directories)
{
    stopWatching();
    m_watcher = new PathWatcher(this);
    connect(m_watcher, &PathWatcher::directoryChanged, this, [this](const QString &path) {
        if (path == m_watchedAncestorPath) {
            folderAboveChanged();
            return;
        }
        m_pendingDirectories.insert(path);
        scheduleReload();
    });
    // A write in place (as many editors save) changes no folder; the file's
    // folder is listed again, which also reads it again when it changed.
    connect(m_watcher, &PathWatcher::fileChanged, this, [this](const QString &path) {
        m_pendingDirectories.insert(parentPath(path));
        scheduleReload();
    });
    attachWatchers(directories);
    watchFiles();
    if (m_folderUrl)
        watchFolderAbove(FilePaths::path(*m_folderUrl));
}

void Workspace::folderAboveChanged()
{
    if (!m_folderUrl)
        return;
    // Everything beside the open folder changes this folder too; only the
    // open folder leaving, coming back or being replaced matters. While it
    // is gone, every change may bring it, or a folder nearer to it, back.
    const QString rootPath = FilePaths::path(*m_folderUrl);
    const std::optional<std::pair<quint64, quint64>> identity = directoryIdentity(rootPath);
    if (m_rootIdentity && identity == m_rootIdentity)
        return;
    if (m_rootIdentity && identity) {
        // Another folder now stands at the path (the first one moved away
        // and a new one made): the watches are on the one that left. The
        // folders stay known, so the rescan tells which of them are gone,
        // and watches those still listed again.
        unwatchDirectories();
        m_rootIdentity.reset();
    }
    m_pendingWholeTree = true;
    scheduleReload();
}

void Workspace::stopWatching()
{
    m_reloadTimer.stop();
    m_watchTimer.stop();
    m_watchQueue.clear();
    m_queuedWatchPaths.clear();
    delete m_watcher; // its pending events go with it
    m_watcher = nullptr;
    m_watchedDirectoryPaths.clear();
    m_watchedAncestorPath.clear();
    m_unwatchableFiles.clear();
    m_pendingDirectories.clear();
    m_pendingWholeTree = false;
}

void Workspace::watchFiles()
{
    if (!m_watcher)
        return;
    const QStringList watchedList = m_watcher->files();
    const QSet<QString> watched(watchedList.cbegin(), watchedList.cend());
    QSet<QString> loaded;
    loaded.reserve(m_files.size());
    QStringList added;
    for (const CSSFilePtr &file : std::as_const(m_files)) {
        const QString path = filePath(*file);
        loaded.insert(path);
        if (!watched.contains(path) && !m_unwatchableFiles.contains(path) && !file->isMissingOnDisk()
            && !m_queuedWatchPaths.contains(path)) {
            added.append(path);
        }
    }
    // An unreadable file rewritten in place as text changes no folder.
    for (auto it = m_unreadableFiles.cbegin(); it != m_unreadableFiles.cend(); ++it) {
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

void Workspace::watchFolderAbove(const QString &rootPath)
{
    QString ancestor = FilePaths::removingLastComponent(rootPath);
    while (!ancestor.isEmpty() && !QFileInfo(ancestor).isDir())
        ancestor = FilePaths::removingLastComponent(ancestor);
    if (!m_watcher)
        return;
    if (!ancestor.isEmpty() && ancestor == m_watchedAncestorPath && m_watcher->isWatchingDirectory(ancestor))
        return;
    if (!m_watchedAncestorPath.isEmpty())
        m_watcher->removePath(m_watchedAncestorPath);
    m_watchedAncestorPath.clear();
    if (!ancestor.isEmpty() && m_watcher->addPath(ancestor))
        m_watchedAncestorPath = ancestor;
}

void Workspace::attachWatcher(const QString &directoryPath)
{
    attachWatchers({directoryPath});
}

void Workspace::attachWatchers(const QStringList &directoryPaths)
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

void Workspace::queueWatches(const QStringList &paths, bool files)
{
    if (!m_watcher || paths.isEmpty())
        return;
    for (const QString &path : paths) {
        m_watchQueue.append({path, files});
        m_queuedWatchPaths.insert(path);
    }
    if (!m_watchTimer.isActive())
        attachQueuedWatchers();
}

void Workspace::attachQueuedWatchers()
{
    if (!m_watcher)
        return;
    const qsizetype count = std::min(m_watchQueue.size(), watchesPerTurn);
    QStringList slice;
    slice.reserve(count);
    QSet<QString> sliceFiles;
    for (qsizetype index = 0; index < count; ++index) {
        const QueuedWatch &watch = m_watchQueue.at(index);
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

void Workspace::scheduleReload()
{
    // Started by the first event of a burst and not pushed back by later
    // ones, so a folder written to without pause is still reloaded.
    if (!m_reloadTimer.isActive())
        m_reloadTimer.start();
}

void Workspace::scheduleRescanOf(const QString &directory)
{
    m_pendingDirectories.insert(directory);
    scheduleReload();
}

void Workspace::reloadFiles()
{
    if (!m_folderUrl || m_loading)
        return;
    m_pendingWholeTree = true;
    m_reloadTimer.stop();
    startRescan();
}

void Workspace::startRescan()
{
    // While a folder loads, its result is fresher than any rescan; one that
    // runs already takes what gathered since when it is done.
    if (!m_folderUrl || m_loading || m_rescanRunning)
        return;
    if (!m_pendingWholeTree && m_pendingDirectories.isEmpty())
        return;

    ScanRequest request;
    request.root = FilePaths::path(*m_folderUrl);
    if (!m_pendingWholeTree)
        request.directories = QStringList(m_pendingDirectories.cbegin(), m_pendingDirectories.cend());
    request.knownDirectories = m_knownDirectories;
    request.loadedPaths.reserve(m_files.size());
    for (const CSSFilePtr &file : std::as_const(m_files))
        request.loadedPaths.insert(filePath(*file));
    request.retryPaths = m_unreadableFiles.keys();

    RunningRescan running;
    running.wholeTree = m_pendingWholeTree;
    running.directories = m_pendingDirectories;
    running.retryPaths = QSet<QString>(request.retryPaths.cbegin(), request.retryPaths.cend());
    running.filesRevision = m_filesRevision;
    m_pendingWholeTree = false;
    m_pendingDirectories.clear();
    m_rescanRunning = true;

    const quint64 generation = m_scanGeneration;
    auto *watcher = new QFutureWatcher<ScanResult>(this);
    connect(watcher, &QFutureWatcher<ScanResult>::finished, this,
            [this, watcher, generation, running = std::move(running)]() mutable {
                watcher->deleteLater();
                if (generation != m_scanGeneration || watcher->future().resultCount() == 0)
                    return;
                m_rescanRunning = false;
                // The workspace changed its files (a rename, a move, a new
                // file) while the scan ran: what it found may be about paths
                // that mean something else now. Look again.
                if (running.filesRevision != m_filesRevision) {
                    m_pendingWholeTree = m_pendingWholeTree || running.wholeTree;
                    m_pendingDirectories.unite(running.directories);
                    startRescan();
                    return;
                }
                applyRescan(watcher->future().takeResult(), running);
                startRescan();
            });
    watcher->setFuture(QtConcurrent::run(&scanningPool(), [request] { return FolderScanner::scan(request); }));
}

void Workspace::applyRescan(ScanResult result, const RunningRescan &running)
{
    const QString rootPath = FilePaths::path(*m_folderUrl);
    if (!result.rootListed) {
        // The files stay while the folder cannot be read. When it is gone,
        // so are its folders and their watches, and its files go as
        // vanished files do; the folder above it is watched instead, so
        // that it is found, and watched again, when it returns.
        if (QFileInfo(rootPath).isDir())
            return;
        letFolderGo(rootPath);
        Q_EMIT filesLoaded();
        return;
    }
    if (!m_rootIdentity)
        m_rootIdentity = directoryIdentity(rootPath);
    setFolderMissing(false);
    watchFolderAbove(rootPath);

    // Directories.
    bool directoriesChanged = false;
    for (const QString &directory : std::as_const(result.removedDirectories)) {
        m_knownDirectories.remove(directory);
        directoriesChanged = true;
        if (m_watchedDirectoryPaths.remove(directory) && m_watcher)
            m_watcher->removePath(directory);
    }
    for (const QString &directory : std::as_const(result.addedDirectories)) {
        m_knownDirectories.insert(directory);
        directoriesChanged = true;
    }
    attachWatchers(result.addedDirectories);
    // The system drops the watch of a folder that is deleted or moved away;
    // one made again at its path before this scan looks known, so its watch
    // is checked.
    if (m_watcher && !result.listedDirectories.isEmpty()) {
        const QSet<QString> liveSet = [&] {
            if (result.listedDirectories.size() <= linearLookupLimit)
                return QSet<QString>();
            const QStringList live = m_watcher->directories();
            return QSet<QString>(live.cbegin(), live.cend());
        }();
        for (const QString &directory : std::as_const(result.listedDirectories)) {
            const bool watched =
                liveSet.isEmpty() ? m_watcher->isWatchingDirectory(directory) : liveSet.contains(directory);
            if (watched || m_queuedWatchPaths.contains(directory))
                continue;
            m_watchedDirectoryPaths.remove(directory);
            attachWatcher(directory);
            directoriesChanged = true;
        }
    }

    // Files: drop the vanished (keeping those with unsaved edits), add the
    // new, read again those another program changed.
    const QSet<QString> vanished(result.vanishedPaths.cbegin(), result.vanishedPaths.cend());
    const QSet<QString> present(result.presentPaths.cbegin(), result.presentPaths.cend());
    QHash<QString, platform::TextFile::ReadFailure> unreadable = m_unreadableFiles;
    for (const QString &path : std::as_const(running.retryPaths))
        unreadable.remove(path);
    for (const auto &[path, failure] : std::as_const(result.unreadable))
        unreadable.insert(path, failure);

    // Held across the handlers of the changes below, which may run any code.
    const QList<CSSFilePtr> before = m_files;
    QSet<QString> loaded;
    loaded.reserve(before.size());
    QSet<const model::CSSFile *> dropped;
    for (const CSSFilePtr &file : before) {
        const QString path = filePath(*file);
        loaded.insert(path);
        // The open folder is there again: a file still missing is written
        // again without asking, as one whose own folder went.
        file->setVanishedFolder(std::nullopt);
        if (vanished.contains(path)) {
            if (file->hasPendingChanges())
                file->setMissingOnDisk(true);
            else
                dropped.insert(file.get());
        } else if (present.contains(path)) {
            file->setMissingOnDisk(false);
        }
    }
    QList<CSSFilePtr> added;
    for (ScannedStylesheet &stylesheet : result.stylesheets) {
        if (!loaded.contains(stylesheet.path))
            added.append(FolderScanner::makeFile(std::move(stylesheet)));
    }
    result.stylesheets.clear();

    if (!dropped.isEmpty() || !added.isEmpty()) {
        QList<CSSFilePtr> files = m_files;
        if (!dropped.isEmpty()) {
            if (m_selectedFile && dropped.contains(m_selectedFile.get())) {
                CSSFilePtr next;
                for (const CSSFilePtr &file : std::as_const(files)) {
                    if (!dropped.contains(file.get())) {
                        next = file;
                        break;
                    }
                }
                setSelectedFile(std::move(next));
                setSelectedRuleset(nullptr);
            }
            files.removeIf([&dropped](const CSSFilePtr &file) { return dropped.contains(file.get()); });
        }
        if (added.size() > sortedInsertLimit) {
            files.append(added);
            FilePaths::sortByPath(files);
        } else if (!added.isEmpty()) {
            // A few new files among many: each goes after the files whose
            // paths sort before or equal to its own, as a stable sort of the
            // whole list would put it.
            FilePaths::sortByPath(added);
            for (const CSSFilePtr &file : std::as_const(added)) {
                const QString path = filePath(*file);
                const auto at = std::upper_bound(files.begin(), files.end(), path,
                                                 [this](const QString &newPath, const CSSFilePtr &other) {
                                                     return FilePaths::compare(newPath, filePath(*other)) < 0;
                                                 });
                files.insert(at, file);
            }
        }
        setFiles(std::move(files));
    }
    setUnreadableFiles(std::move(unreadable));

    // Only files in the folders listed can have changed: a change to a file
    // names it, and its folder is listed.
    QSet<const model::CSSFile *> listed;
    listed.reserve(m_files.size());
    for (const CSSFilePtr &file : std::as_const(m_files))
        listed.insert(file.get());
    bool selectedFileReloaded = false;
    for (const CSSFilePtr &file : before) {
        if (!listed.contains(file.get()) || file->isMissingOnDisk())
            continue;
        const QString path = filePath(*file);
        if (!present.contains(path) && !m_unwatchableFiles.contains(path))
            continue;
        if (file->reloadIfChangedOnDisk() && file == m_selectedFile)
            selectedFileReloaded = true;
    }
    // As after a revert: the file's rulesets are new objects.
    if (selectedFileReloaded && m_selectedRuleset)
        setSelectedRuleset(nullptr);

    watchFiles();

    // The sidebar draws folders from the disk; tell it when they changed,
    // even if no stylesheet did.
    if (directoriesChanged) {
        Q_EMIT changed();
        Q_EMIT foldersChanged();
    }
    Q_EMIT filesLoaded();
}

void Workspace::unwatchDirectories()
{
    if (m_watcher && !m_watchedDirectoryPaths.isEmpty())
        m_watcher->removePaths(QStringList(m_watchedDirectoryPaths.cbegin(), m_watchedDirectoryPaths.cend()));
    m_watchedDirectoryPaths.clear();
}

void Workspace::forgetDirectories()
{
    m_knownDirectories.clear();
    if (m_watchedDirectoryPaths.isEmpty())
        return;
    unwatchDirectories();
    Q_EMIT changed();
    Q_EMIT foldersChanged();
}

void Workspace::letFolderGo(const QString &rootPath)
{
    watchFolderAbove(rootPath);
    m_rootIdentity.reset();
    forgetDirectories();
    setUnreadableFiles({});
    setFolderMissing(true);

    // As files that vanish one by one: the edits stay, the rest goes.
    // Held across the handlers of the changes below, which may run any code.
    const QList<CSSFilePtr> before = m_files;
    QSet<const model::CSSFile *> dropped;
    for (const CSSFilePtr &file : before) {
        if (file->hasPendingChanges()) {
            file->setMissingOnDisk(true);
            file->setVanishedFolder(rootPath);
        } else {
            dropped.insert(file.get());
        }
    }
    if (dropped.isEmpty())
        return;
    if (m_selectedFile && dropped.contains(m_selectedFile.get())) {
        CSSFilePtr next;
        for (const CSSFilePtr &file : before) {
            if (!dropped.contains(file.get())) {
                next = file;
                break;
            }
        }
        setSelectedFile(std::move(next));
        setSelectedRuleset(nullptr);
    }
    QList<CSSFilePtr> files = m_files;
    files.removeIf([&dropped](const CSSFilePtr &file) { return dropped.contains(file.get()); });
    setFiles(std::move(files));
}

void Workspace::setFolderMissing(bool missing)
{
    if (m_folderMissing == missing)
        return;
    m_folderMissing = missing;
    Q_EMIT changed();
}

void Workspace::setUnreadableFiles(QHash<QString, platform::TextFile::ReadFailure> files)
{
    if (files == m_unreadableFiles)
        return;
    m_unreadableFiles = std::move(files);
    Q_EMIT changed();
    Q_EMIT unreadableFilesChanged();
}

void Workspace::moveUnreadableFiles(const QString &oldPrefix, const QString &newPrefix)
{
    QHash<QString, platform::TextFile::ReadFailure> moved;
    bool changed = false;
    for (auto it = m_unreadableFiles.cbegin(); it != m_unreadableFiles.cend(); ++it) {
        const bool moves = oldPrefix.endsWith(u'/') ? it.key().startsWith(oldPrefix) : it.key() == oldPrefix;
        if (!moves) {
            moved.insert(it.key(), it.value());
            continue;
        }
        changed = true;
        if (!newPrefix.isEmpty())
            moved.insert(newPrefix + it.key().sliced(oldPrefix.size()), it.value());
    }
    if (changed)
        setUnreadableFiles(std::move(moved));
}

} // namespace velorin::workspace
