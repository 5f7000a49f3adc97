#include "FolderRescan.h"

#include "FilePaths.h"
#include "FolderScanner.h"
#include "FolderWatch.h"
#include "Workspace.h"
#include "platform/Text.h"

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

// Editors and tools write a file in several steps (a temporary file, a
// rename); one reload after the burst is enough.
constexpr int reloadDelayMs = 150;

// Progress is reported in thousandths of the bytes to read.
constexpr int progressSteps = 1000;

// Up to this many files found by a rescan are inserted one by one into the
// sorted list; more are appended and the whole list sorted again.
constexpr qsizetype sortedInsertLimit = 16;

QString parentPath(const QString &path)
{
    const QString parent = FilePaths::removingLastComponent(path);
    return parent.isEmpty() ? QStringLiteral("/") : parent;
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

FolderRescan::FolderRescan(Workspace &workspace, FolderWatch &watch)
    : m_workspace(workspace)
    , m_watch(watch)
{
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(reloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &FolderRescan::startRescan);
    connect(&m_watch, &FolderWatch::directoryChanged, this, [this](const QString &path) {
        m_pendingDirectories.insert(path);
        scheduleReload();
    });
    // A write in place (as many editors save) changes no folder; the file's
    // folder is listed again, which also reads it again when it changed.
    connect(&m_watch, &FolderWatch::fileChanged, this, [this](const QString &path) {
        m_pendingDirectories.insert(parentPath(path));
        scheduleReload();
    });
    connect(&m_watch, &FolderWatch::folderAboveChanged, this, &FolderRescan::folderAboveChanged);
}

FolderRescan::~FolderRescan() = default;

bool FolderRescan::hasScanPending() const
{
    return m_loading || m_rescanRunning || m_pendingWholeTree || !m_pendingDirectories.isEmpty()
        || m_watch.isSettingUp();
}

// Loading

void FolderRescan::load(const QUrl &folder, const std::optional<QString> &restoringFilePath,
                        const std::optional<QString> &rulesetSelector)
{
    // Whatever an earlier open or rescan still has in flight is for what is
    // shown now, not for this folder.
    const quint64 generation = ++m_scanGeneration;
    stopWatching();
    m_knownDirectories.clear();
    m_rootIdentity.reset();
    m_workspace.setFolderMissing(false);
    m_workspace.setUnreadableFiles({});
    m_pendingSelection.reset();
    m_rescanRunning = false;

    // The files of the folder open before leave at once rather than being
    // shown, watched and saved as if they belonged to this one.
    if (!m_workspace.files().isEmpty()) {
        m_workspace.setSelectedFile(nullptr);
        m_workspace.setSelectedRuleset(nullptr);
        m_workspace.setFiles({});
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
        Q_EMIT m_workspace.loadProgressChanged();
    });
    connect(watcher, &QFutureWatcher<ScanResult>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_scanGeneration || watcher->future().resultCount() == 0)
            return;
        finishLoading(watcher->future().takeResult());
    });
    watcher->setFuture(
        QtConcurrent::run(&FolderScanner::threadsFor(request.priority), [request](QPromise<ScanResult> &promise) {
            promise.setProgressRange(0, progressSteps);
            promise.addResult(FolderScanner::scan(request, [&promise](qint64 done, qint64 total) {
                if (total > 0)
                    promise.setProgressValue(int(done * progressSteps / total));
            }));
        }));
}

void FolderRescan::finishLoading(ScanResult result)
{
    const QString rootPath = FilePaths::path(*m_workspace.folderUrl());
    QList<CSSFilePtr> files;
    files.reserve(qsizetype(result.stylesheets.size()));
    for (ScannedStylesheet &stylesheet : result.stylesheets)
        files.append(FolderScanner::makeFile(std::move(stylesheet)));
    result.stylesheets.clear(); // the scan gave them in path order
    m_knownDirectories = QSet<QString>(result.addedDirectories.cbegin(), result.addedDirectories.cend());
    if (result.rootListed)
        m_rootIdentity = directoryIdentity(rootPath);
    else
        m_workspace.setFolderMissing(!QFileInfo(rootPath).isDir());
    QHash<QString, platform::TextFile::ReadFailure> unreadable;
    for (const auto &[path, failure] : std::as_const(result.unreadable))
        unreadable.insert(path, failure);
    m_workspace.setFiles(std::move(files));
    m_workspace.setUnreadableFiles(std::move(unreadable));
    startWatching(result.rootListed ? result.addedDirectories : QStringList{rootPath});
    setLoading(false);

    restoreSelection(std::exchange(m_restoringFilePath, std::nullopt),
                     std::exchange(m_restoringSelector, std::nullopt));
    Q_EMIT m_workspace.filesLoaded();
}

void FolderRescan::restoreSelection(const std::optional<QString> &restoringFilePath,
                                    const std::optional<QString> &rulesetSelector)
{
    // Keep the files alive across the selection handlers, which may run any
    // code.
    const QList<CSSFilePtr> loaded = m_workspace.files();
    bool restored = false;
    if (restoringFilePath) {
        for (const CSSFilePtr &file : loaded) {
            if (!platform::canonicallyEqual(FilePaths::path(file->url()), *restoringFilePath))
                continue;
            m_workspace.setSelectedFile(file);
            CSSRulesetPtr ruleset;
            if (rulesetSelector) {
                for (const CSSRulesetPtr &candidate : file->rulesets()) {
                    if (candidate->selector() == *rulesetSelector) {
                        ruleset = candidate;
                        break;
                    }
                }
            }
            m_workspace.setSelectedRuleset(std::move(ruleset));
            restored = true;
            break;
        }
    }
    if (!restored) {
        m_workspace.setSelectedFile(loaded.isEmpty() ? CSSFilePtr() : loaded.first());
        m_workspace.setSelectedRuleset(nullptr);
    }
    if (const std::optional<QUrl> pending = std::exchange(m_pendingSelection, std::nullopt))
        m_workspace.selectFile(*pending);
}

void FolderRescan::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    if (!loading)
        m_loadProgress.reset();
    Q_EMIT m_workspace.changed();
    Q_EMIT m_workspace.loadingChanged();
}

void FolderRescan::dropScans()
{
    ++m_scanGeneration; // drops what an open or a rescan has in flight
    m_rescanRunning = false;
    m_knownDirectories.clear();
    m_rootIdentity.reset();
}

void FolderRescan::stop()
{
    m_pendingSelection.reset();
    m_restoringFilePath.reset();
    m_restoringSelector.reset();
    stopWatching();
}

// Watching

void FolderRescan::startWatching(const QStringList &directories)
{
    stopWatching();
    m_watch.start(directories);
}

void FolderRescan::stopWatching()
{
    m_reloadTimer.stop();
    m_watch.stop();
    m_pendingDirectories.clear();
    m_pendingWholeTree = false;
}

void FolderRescan::folderAboveChanged()
{
    if (!m_workspace.folderUrl())
        return;
    // Everything beside the open folder changes this folder too; only the
    // open folder leaving, coming back or being replaced matters. While it
    // is gone, every change may bring it, or a folder nearer to it, back.
    const QString rootPath = FilePaths::path(*m_workspace.folderUrl());
    const std::optional<std::pair<quint64, quint64>> identity = directoryIdentity(rootPath);
    if (m_rootIdentity && identity == m_rootIdentity)
        return;
    if (m_rootIdentity && identity) {
        // Another folder now stands at the path (the first one moved away
        // and a new one made): the watches are on the one that left. The
        // folders stay known, so the rescan tells which of them are gone,
        // and watches those still listed again.
        m_watch.unwatchDirectories();
        m_rootIdentity.reset();
    }
    m_pendingWholeTree = true;
    scheduleReload();
}

void FolderRescan::scheduleReload()
{
    // Started by the first event of a burst and not pushed back by later
    // ones, so a folder written to without pause is still reloaded.
    if (!m_reloadTimer.isActive())
        m_reloadTimer.start();
}

void FolderRescan::scheduleRescanOf(const QString &directory)
{
    m_pendingDirectories.insert(directory);
    scheduleReload();
}

// Rescanning

void FolderRescan::reloadAll()
{
    if (!m_workspace.folderUrl() || m_loading)
        return;
    m_pendingWholeTree = true;
    m_reloadTimer.stop();
    startRescan();
}

void FolderRescan::startRescan()
{
    // While a folder loads, its result is fresher than any rescan; one that
    // runs already takes what gathered since when it is done.
    if (!m_workspace.folderUrl() || m_loading || m_rescanRunning)
        return;
    if (!m_pendingWholeTree && m_pendingDirectories.isEmpty())
        return;

    ScanRequest request;
    // Nobody waits for what the disk changed: the window goes first.
    request.priority = ScanPriority::Background;
    request.root = FilePaths::path(*m_workspace.folderUrl());
    if (!m_pendingWholeTree)
        request.directories = QStringList(m_pendingDirectories.cbegin(), m_pendingDirectories.cend());
    request.knownDirectories = m_knownDirectories;
    request.loadedPaths.reserve(m_workspace.files().size());
    for (const CSSFilePtr &file : m_workspace.files())
        request.loadedPaths.insert(m_workspace.filePath(*file));
    request.retryPaths = m_workspace.unreadableFiles().keys();

    RunningRescan running;
    running.wholeTree = m_pendingWholeTree;
    running.directories = m_pendingDirectories;
    running.retryPaths = QSet<QString>(request.retryPaths.cbegin(), request.retryPaths.cend());
    running.filesRevision = m_workspace.m_filesRevision;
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
                if (running.filesRevision != m_workspace.m_filesRevision) {
                    m_pendingWholeTree = m_pendingWholeTree || running.wholeTree;
                    m_pendingDirectories.unite(running.directories);
                    startRescan();
                    return;
                }
                applyRescan(watcher->future().takeResult(), running);
                startRescan();
            });
    watcher->setFuture(QtConcurrent::run(&FolderScanner::threadsFor(request.priority),
                                         [request] { return FolderScanner::scan(request); }));
}

void FolderRescan::applyRescan(ScanResult result, const RunningRescan &running)
{
    const QString rootPath = FilePaths::path(*m_workspace.folderUrl());
    if (!result.rootListed) {
        // The files stay while the folder cannot be read. When it is gone,
        // so are its folders and their watches, and its files go as
        // vanished files do; the folder above it is watched instead, so
        // that it is found, and watched again, when it returns.
        if (QFileInfo(rootPath).isDir())
            return;
        letFolderGo(rootPath);
        Q_EMIT m_workspace.filesLoaded();
        return;
    }
    if (!m_rootIdentity)
        m_rootIdentity = directoryIdentity(rootPath);
    m_workspace.setFolderMissing(false);
    m_watch.watchFolderAbove(rootPath);

    const bool directoriesChanged = applyDirectories(result);

    // Files: drop the vanished (keeping those with unsaved edits), add the
    // new, read again those another program changed.
    const QSet<QString> present(result.presentPaths.cbegin(), result.presentPaths.cend());
    QHash<QString, platform::TextFile::ReadFailure> unreadable = unreadableAfter(result, running);
    // Held across the handlers of the changes below, which may run any code.
    const QList<CSSFilePtr> before = m_workspace.files();
    QSet<QString> loaded;
    const QSet<const model::CSSFile *> dropped = markVanishedFiles(before, result, present, loaded);
    QList<CSSFilePtr> added;
    for (ScannedStylesheet &stylesheet : result.stylesheets) {
        if (!loaded.contains(stylesheet.path))
            added.append(FolderScanner::makeFile(std::move(stylesheet)));
    }
    result.stylesheets.clear();
    if (!dropped.isEmpty() || !added.isEmpty())
        replaceFiles(dropped, added);
    m_workspace.setUnreadableFiles(std::move(unreadable));
    reloadChangedFiles(before, present);

    m_watch.watchFiles();

    // The sidebar draws folders from the disk; tell it when they changed,
    // even if no stylesheet did.
    if (directoriesChanged) {
        Q_EMIT m_workspace.changed();
        Q_EMIT m_workspace.foldersChanged();
    }
    Q_EMIT m_workspace.filesLoaded();
}

bool FolderRescan::applyDirectories(const ScanResult &result)
{
    bool directoriesChanged = false;
    for (const QString &directory : std::as_const(result.removedDirectories)) {
        m_knownDirectories.remove(directory);
        directoriesChanged = true;
        m_watch.dropDirectory(directory);
    }
    for (const QString &directory : std::as_const(result.addedDirectories)) {
        m_knownDirectories.insert(directory);
        directoriesChanged = true;
    }
    m_watch.attachWatchers(result.addedDirectories);
    if (m_watch.rewatchListedDirectories(result.listedDirectories))
        directoriesChanged = true;
    return directoriesChanged;
}

QHash<QString, platform::TextFile::ReadFailure> FolderRescan::unreadableAfter(const ScanResult &result,
                                                                              const RunningRescan &running) const
{
    QHash<QString, platform::TextFile::ReadFailure> unreadable = m_workspace.unreadableFiles();
    for (const QString &path : std::as_const(running.retryPaths))
        unreadable.remove(path);
    for (const auto &[path, failure] : std::as_const(result.unreadable))
        unreadable.insert(path, failure);
    return unreadable;
}

QSet<const model::CSSFile *> FolderRescan::markVanishedFiles(const QList<CSSFilePtr> &before, const ScanResult &result,
                                                             const QSet<QString> &present, QSet<QString> &loaded)
{
    const QSet<QString> vanished(result.vanishedPaths.cbegin(), result.vanishedPaths.cend());
    loaded.reserve(before.size());
    QSet<const model::CSSFile *> dropped;
    for (const CSSFilePtr &file : before) {
        const QString path = m_workspace.filePath(*file);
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
    return dropped;
}

void FolderRescan::replaceFiles(const QSet<const model::CSSFile *> &dropped, const QList<CSSFilePtr> &added)
{
    QList<CSSFilePtr> files = m_workspace.files();
    if (!dropped.isEmpty()) {
        moveSelectionOff(dropped, files);
        files.removeIf([&dropped](const CSSFilePtr &file) { return dropped.contains(file.get()); });
    }
    if (added.size() > sortedInsertLimit) {
        files.append(added);
        FilePaths::sortByPath(files);
    } else if (!added.isEmpty()) {
        insertSorted(files, added);
    }
    m_workspace.setFiles(std::move(files));
}

void FolderRescan::insertSorted(QList<CSSFilePtr> &files, QList<CSSFilePtr> added) const
{
    // As a stable sort of the whole list would put them.
    FilePaths::sortByPath(added);
    for (const CSSFilePtr &file : std::as_const(added)) {
        const QString path = m_workspace.filePath(*file);
        const auto at =
            std::upper_bound(files.begin(), files.end(), path, [this](const QString &newPath, const CSSFilePtr &other) {
                return FilePaths::compare(newPath, m_workspace.filePath(*other)) < 0;
            });
        files.insert(at, file);
    }
}

void FolderRescan::reloadChangedFiles(const QList<CSSFilePtr> &before, const QSet<QString> &present)
{
    // Only files in the folders listed can have changed: a change to a file
    // names it, and its folder is listed.
    QSet<const model::CSSFile *> listed;
    listed.reserve(m_workspace.files().size());
    for (const CSSFilePtr &file : m_workspace.files())
        listed.insert(file.get());
    bool selectedFileReloaded = false;
    for (const CSSFilePtr &file : before) {
        if (!listed.contains(file.get()) || file->isMissingOnDisk())
            continue;
        const QString path = m_workspace.filePath(*file);
        if (!present.contains(path) && !m_watch.isUnwatchable(path))
            continue;
        if (file->reloadIfChangedOnDisk() && file == m_workspace.selectedFile())
            selectedFileReloaded = true;
    }
    // As after a revert: the file's rulesets are new objects.
    if (selectedFileReloaded && m_workspace.selectedRuleset())
        m_workspace.setSelectedRuleset(nullptr);
}

void FolderRescan::moveSelectionOff(const QSet<const model::CSSFile *> &dropped, const QList<CSSFilePtr> &candidates)
{
    const CSSFilePtr &selected = m_workspace.selectedFile();
    if (!selected || !dropped.contains(selected.get()))
        return;
    CSSFilePtr next;
    for (const CSSFilePtr &file : candidates) {
        if (!dropped.contains(file.get())) {
            next = file;
            break;
        }
    }
    m_workspace.setSelectedFile(std::move(next));
    m_workspace.setSelectedRuleset(nullptr);
}

// The open folder going

void FolderRescan::forgetDirectories()
{
    m_knownDirectories.clear();
    if (!m_watch.hasWatchedDirectories())
        return;
    m_watch.unwatchDirectories();
    Q_EMIT m_workspace.changed();
    Q_EMIT m_workspace.foldersChanged();
}

void FolderRescan::letFolderGo(const QString &rootPath)
{
    m_watch.watchFolderAbove(rootPath);
    m_rootIdentity.reset();
    forgetDirectories();
    m_workspace.setUnreadableFiles({});
    m_workspace.setFolderMissing(true);

    // As files that vanish one by one: the edits stay, the rest goes.
    // Held across the handlers of the changes below, which may run any code.
    const QList<CSSFilePtr> before = m_workspace.files();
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
    moveSelectionOff(dropped, before);
    QList<CSSFilePtr> files = m_workspace.files();
    files.removeIf([&dropped](const CSSFilePtr &file) { return dropped.contains(file.get()); });
    m_workspace.setFiles(std::move(files));
}

} // namespace velorin::workspace
