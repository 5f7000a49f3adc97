#include "Workspace.h"

#include "FileDisposal.h"
#include "FilePaths.h"
#include "FolderScanner.h"
#include "RecentFoldersStore.h"
#include "WorkspaceRegistry.h"
#include "platform/Alerts.h"
#include "platform/FileManager.h"
#include "platform/MainQueue.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace velorin::workspace {

using model::CSSFilePtr;
using model::CSSRulesetPtr;

namespace {

// Editors and tools write a file in several steps (a temporary file, a
// rename); one reload after the burst is enough.
constexpr int reloadDelayMs = 150;

QString lastFolderPathKey()
{
    return QStringLiteral("lastFolderPath");
}

QString lastSelectedFilePathKey()
{
    return QStringLiteral("lastSelectedFilePath");
}

QString lastSelectedRulesetSelectorKey()
{
    return QStringLiteral("lastSelectedRulesetSelector");
}

QString sessionWindowsKey()
{
    return QStringLiteral("sessionWindows");
}

// Set once the application is about to quit; see isTerminating().
bool terminating = false;

// Whether anything is at path, a link that leads nowhere included.
bool itemExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString childPath(const QString &directory, const QString &name)
{
    if (directory.endsWith(u'/'))
        return directory + name;
    return directory + u'/' + name;
}

// The path in directory of the first of firstName, numbered(2),
// numbered(3), ... that no item on disk has.
template<typename Numbered>
QString freeItemPath(const QString &directory, const QString &firstName, Numbered &&numbered)
{
    QString path = childPath(directory, firstName);
    for (qint64 number = 2; itemExists(path); ++number)
        path = childPath(directory, numbered(number));
    return path;
}

// The typed name trimmed of spaces, or nullopt when it cannot name an item
// beside the current one: empty; beginning with "." (".", "..", or a hidden
// name, which the folder listing skips, so the item and its edits would
// vanish at the next reload); or holding a separator or a NUL (which would
// move the item elsewhere, or out of the open folder).
std::optional<QString> usableName(const QString &typed)
{
    const QString name = platform::trimmedSpaces(typed).toString();
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(QChar(0)))
        return std::nullopt;
    return name;
}

// Moves the file or folder at from to to, which must not exist: nothing is
// ever replaced.
bool moveOnDisk(const QString &from, const QString &to)
{
    return QFile::rename(from, to);
}

} // namespace

Workspace::Workspace()
{
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(reloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &Workspace::startRescan);
    m_watchTimer.setSingleShot(true);
    m_watchTimer.setInterval(0);
    connect(&m_watchTimer, &QTimer::timeout, this, &Workspace::attachQueuedWatchers);
}

Workspace::~Workspace()
{
    // A view may still hold one of the files for a moment; it must not be
    // written once its window is gone.
    for (const CSSFilePtr &file : std::as_const(m_files))
        file->cancelAutoSave();
    FileDisposal::dispose(std::exchange(m_files, {}));
}

void Workspace::setSelectedFile(CSSFilePtr file)
{
    m_selectedFile = std::move(file);
    Q_EMIT changed();
    Q_EMIT selectedFileChanged();
    selectedFileDidChange();
}

void Workspace::setSelectedRuleset(CSSRulesetPtr ruleset)
{
    m_selectedRuleset = std::move(ruleset);
    Q_EMIT changed();
    Q_EMIT selectedRulesetChanged();
    selectedRulesetDidChange();
}

void Workspace::setSelectedRulesetIds(QSet<model::ItemId> ids)
{
    m_selectedRulesetIds = std::move(ids);
    Q_EMIT changed();
}

void Workspace::setShouldShowNewRulesetSheet(bool requested)
{
    m_shouldShowNewRulesetSheet = requested;
    Q_EMIT changed();
}

void Workspace::setShouldAddProperty(bool requested)
{
    m_shouldAddProperty = requested;
    Q_EMIT changed();
}

void Workspace::setShouldFocusSearch(bool requested)
{
    m_shouldFocusSearch = requested;
    Q_EMIT changed();
}

void Workspace::setShouldFocusPropertyPanel(bool requested)
{
    m_shouldFocusPropertyPanel = requested;
    Q_EMIT changed();
}

void Workspace::setShouldDeleteRuleset(bool requested)
{
    m_shouldDeleteRuleset = requested;
    Q_EMIT changed();
}

void Workspace::setSelectedVariablePropertyId(std::optional<model::ItemId> id)
{
    m_selectedVariablePropertyId = id;
    Q_EMIT changed();
}

void Workspace::setSelectedVariableRulesetId(std::optional<model::ItemId> id)
{
    m_selectedVariableRulesetId = id;
    Q_EMIT changed();
}

void Workspace::setShouldAddVariable(bool requested)
{
    m_shouldAddVariable = requested;
    Q_EMIT changed();
}

void Workspace::setCanvasTab(CanvasTab tab)
{
    const bool moves = tab != m_canvasTab;
    m_canvasTab = tab;
    if (moves)
        Q_EMIT canvasTabChanging();
    Q_EMIT changed();
}

void Workspace::setPendingRenameFileId(std::optional<QUuid> id)
{
    m_pendingRenameFileId = id;
    Q_EMIT changed();
}

void Workspace::setPendingRenameFolderPath(std::optional<QString> path)
{
    m_pendingRenameFolderPath = std::move(path);
    Q_EMIT changed();
}

QString Workspace::folderName() const
{
    if (!m_folderUrl)
        return tr("No Folder Open");
    return FilePaths::lastComponent(FilePaths::path(*m_folderUrl));
}

void Workspace::setFolderUrl(std::optional<QUrl> url)
{
    m_folderUrl = std::move(url);
    Q_EMIT changed();
    Q_EMIT folderUrlChanged();
}

void Workspace::setFiles(QList<CSSFilePtr> files)
{
    const QSet<const model::CSSFile *> kept = [&files] {
        QSet<const model::CSSFile *> set;
        set.reserve(files.size());
        for (const CSSFilePtr &file : std::as_const(files))
            set.insert(file.get());
        return set;
    }();
    // Held across the announcements below.
    QList<CSSFilePtr> leaving;
    for (const CSSFilePtr &file : std::as_const(m_files)) {
        if (kept.contains(file.get()))
            continue;
        file->cancelAutoSave();
        for (const QMetaObject::Connection &connection : m_fileConnections.take(file.get()))
            disconnect(connection);
        m_filePaths.remove(file.get());
        leaving.append(file);
    }
    for (const CSSFilePtr &file : std::as_const(files)) {
        if (!m_fileConnections.contains(file.get()))
            followFile(file);
    }
    m_files = std::move(files);
    ++m_filesRevision;
    Q_EMIT changed();
    Q_EMIT filesChanged();
    for (const CSSFilePtr &file : std::as_const(leaving))
        Q_EMIT fileEditsDiscarded(file.get());
    // Freed, and the memory given back, off the main thread once no view
    // holds them any more.
    FileDisposal::dispose(std::move(leaving));
}

platform::FolderPanelRequest Workspace::folderPanelRequest()
{
    platform::FolderPanelRequest request;
    request.prompt = tr("Open Folder");
    request.message = tr("Choose a folder containing CSS files");
    return request;
}

void Workspace::openFolderPanel()
{
    platform::postToMain(this, [this] {
        platform::Alerts *alerts = platform::Alerts::current();
        if (!alerts)
            return;
        platform::FolderPanelRequest request = folderPanelRequest();
        request.window = m_window;
        // The chooser runs its own event loop, in which anything may happen.
        const QPointer<Workspace> self(this);
        const std::optional<QUrl> folder = alerts->chooseFolder(request);
        if (self && folder && !folder->isEmpty())
            openFolder(*folder);
    });
}

std::optional<FileSaveFailure> Workspace::saveCurrentFile()
{
    const CSSFilePtr file = m_selectedFile;
    if (!file)
        return std::nullopt;
    return FileSaving::save(file, m_window);
}

QList<FileSaveFailure> Workspace::saveAllFiles()
{
    QList<CSSFilePtr> unsaved;
    for (const CSSFilePtr &file : std::as_const(m_files)) {
        if (file->hasUnsavedChanges())
            unsaved.append(file);
    }
    return FileSaving::save(unsaved, m_window);
}

void Workspace::revertCurrentFile()
{
    const CSSFilePtr file = m_selectedFile;
    if (!file)
        return;
    // The revert replaces every ruleset, so no selected one survives it.
    setSelectedRuleset(nullptr);
    file->revert();
}

bool Workspace::hasAnyUnsavedChanges() const
{
    return std::any_of(m_files.cbegin(), m_files.cend(),
                       [](const CSSFilePtr &file) { return file->hasUnsavedChanges(); });
}

void Workspace::settleFiles()
{
    // A copy that holds the files: a step's slot may change the list or
    // drop a file.
    const QList<CSSFilePtr> files = m_files;
    for (const CSSFilePtr &file : files)
        file->settle();
}

void Workspace::selectedFileDidChange()
{
    saveSession();
    setSelectedRulesetIds({});

    disconnect(m_selectedFileRelay);
    m_selectedFileRelay = {};
    if (m_selectedFile)
        m_selectedFileRelay = connect(m_selectedFile.get(), &model::CSSFile::changed, this, &Workspace::changed);
}

void Workspace::selectedRulesetDidChange()
{
    saveSession();
}

// Creating, duplicating and renaming

void Workspace::selectNewFile(const CSSFilePtr &file)
{
    setSelectedFile(file);
    setSelectedRuleset(nullptr);
}

void Workspace::setFilesSorted(QList<CSSFilePtr> files)
{
    FilePaths::sortByPath(files);
    setFiles(std::move(files));
}

void Workspace::moveFilesUnder(const QString &oldPrefix, const QString &newPrefix)
{
    for (const CSSFilePtr &file : std::as_const(m_files)) {
        const QString path = file->url().toLocalFile();
        if (path.startsWith(oldPrefix))
            file->setUrl(QUrl::fromLocalFile(newPrefix + path.sliced(oldPrefix.size())));
    }
    moveUnreadableFiles(oldPrefix, newPrefix);
}

void Workspace::createNewFile()
{
    std::optional<QUrl> directory;
    if (m_selectedFile)
        directory = QUrl::fromLocalFile(FilePaths::removingLastComponent(FilePaths::path(m_selectedFile->url())));
    createNewFile(directory);
}

void Workspace::createNewFile(const std::optional<QUrl> &directory)
{
    const std::optional<QUrl> target = directory && !directory->isEmpty() ? directory : m_folderUrl;
    if (!target)
        return;
    const QString path = freeItemPath(FilePaths::path(*target), QStringLiteral("untitled.css"),
                                      [](qint64 number) { return QStringLiteral("untitled %1.css").arg(number); });
    // A file that cannot be made is not listed as if it were: the user is
    // told why, and nothing changes.
    QFile made(path);
    if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        platform::AlertRequest request;
        request.style = platform::AlertRequest::Style::Informational;
        request.message = tr("\"%1\" could not be created.").arg(FilePaths::lastComponent(path));
        request.informativeText = made.errorString();
        request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
        ask(request);
        return;
    }
    made.close();

    const CSSFilePtr file =
        std::make_shared<model::CSSFile>(QUrl::fromLocalFile(path), model::CSSRulesetList(), QString());
    file->setDiskStamp(platform::TextFile::stamp(path));
    QList<CSSFilePtr> files = m_files;
    files.append(file);
    setFilesSorted(std::move(files));
    selectNewFile(file);
    setPendingRenameFileId(file->id());
}

void Workspace::createNewFolder(const std::optional<QUrl> &directory)
{
    const std::optional<QUrl> target = directory && !directory->isEmpty() ? directory : m_folderUrl;
    if (!target)
        return;
    const QString path = freeItemPath(FilePaths::path(*target), QStringLiteral("untitled folder"),
                                      [](qint64 number) { return QStringLiteral("untitled folder %1").arg(number); });
    // The sidebar is asked to rename it even when it could not be made; the
    // watcher then has nothing to watch.
    QDir().mkdir(path);
    attachWatcher(path);
    setPendingRenameFolderPath(path);
    // The sidebar draws folders from the disk.
    Q_EMIT changed();
    Q_EMIT foldersChanged();
}

void Workspace::duplicateFile(const CSSFilePtr &file)
{
    if (!file)
        return;
    const QString source = FilePaths::path(file->url());
    const QString name = FilePaths::lastComponent(source);
    // Only the last extension is split off, its case kept: "a.b.CSS" gives
    // "a.b copy.CSS".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.first(dot) : name;
    const QString extension = dot > 0 ? name.sliced(dot) : QString(); // with its dot
    const QString path =
        freeItemPath(FilePaths::removingLastComponent(source), base + QStringLiteral(" copy") + extension,
                     [&](qint64 number) { return base + QStringLiteral(" copy %1").arg(number) + extension; });
    // The copy holds the text on disk, not the unsaved edits.
    if (!QFile::copy(source, path))
        return;
    const std::optional<platform::TextFile::Contents> contents = platform::TextFile::read(path);
    if (!contents)
        return;

    const CSSFilePtr copy = model::CSSFile::load(QUrl::fromLocalFile(path), contents->text);
    copy->setDiskStamp(contents->stamp);
    QList<CSSFilePtr> files = m_files;
    files.append(copy);
    setFilesSorted(std::move(files));
    selectNewFile(copy);
}

void Workspace::renameFile(const CSSFilePtr &file, const QString &typedName)
{
    if (!file)
        return;
    std::optional<QString> name = usableName(typedName);
    if (!name)
        return;
    if (!name->toLower().endsWith(u".css"))
        name->append(QStringLiteral(".css"));

    const QString oldPath = FilePaths::path(file->url());
    if (*name == FilePaths::lastComponent(oldPath))
        return;
    const QString newPath = childPath(FilePaths::removingLastComponent(oldPath), *name);
    if (itemExists(newPath) || !moveOnDisk(oldPath, newPath))
        return;

    file->setUrl(QUrl::fromLocalFile(newPath));
    setFilesSorted(m_files);
}

void Workspace::renameFolder(const QUrl &folder, const QString &typedName)
{
    const std::optional<QString> name = usableName(typedName);
    if (!name)
        return;
    const QString oldPath = FilePaths::path(folder);
    if (*name == FilePaths::lastComponent(oldPath))
        return;
    const QString newPath = childPath(FilePaths::removingLastComponent(oldPath), *name);
    if (itemExists(newPath) || !moveOnDisk(oldPath, newPath))
        return;

    // The separator keeps a sibling such as "ab" of folder "a" out.
    moveFilesUnder(oldPath + u'/', newPath + u'/');
    setFilesSorted(m_files);
    // The sidebar draws folders from the disk. The watchers learn of the
    // new path from the reload the move causes.
    Q_EMIT changed();
    Q_EMIT foldersChanged();
}

// Deleting, moving, revealing and closing

std::optional<qsizetype> Workspace::ask(platform::AlertRequest request) const
{
    platform::Alerts *alerts = platform::Alerts::current();
    if (!alerts)
        return std::nullopt;
    request.window = m_window;
    return alerts->runAlert(request);
}

template<typename Predicate>
void Workspace::moveSelectionOffFiles(Predicate &&isLeaving)
{
    if (!m_selectedFile || !isLeaving(m_selectedFile))
        return;
    // Held across the selection handlers, which may run any code.
    const QList<CSSFilePtr> files = m_files;
    CSSFilePtr next;
    for (const CSSFilePtr &file : files) {
        if (!isLeaving(file)) {
            next = file;
            break;
        }
    }
    selectNewFile(next);
}

void Workspace::deleteFile(const CSSFilePtr &file)
{
    if (!file)
        return;
    platform::AlertRequest request;
    request.message = tr("Delete \"%1\"?").arg(file->name());
    request.informativeText = tr("This will move the file to the Trash.");
    request.buttons = {{tr("Delete"), platform::AlertButton::Role::Default},
                       {tr("Cancel"), platform::AlertButton::Role::Cancel}};
    // The alert runs its own event loop, in which anything may happen.
    const QPointer<Workspace> self(this);
    const CSSFilePtr held = file;
    const std::optional<qsizetype> answer = ask(request);
    if (!self || answer != 0)
        return;
    if (const std::optional<QString> error = platform::FileManager::moveToTrash(FilePaths::path(held->url()))) {
        reportTrashFailure(held->name(), *error);
        return;
    }

    const QUuid id = held->id();
    const auto isDeleted = [id](const CSSFilePtr &candidate) { return candidate->id() == id; };
    moveSelectionOffFiles(isDeleted);
    QList<CSSFilePtr> files = m_files;
    files.removeIf(isDeleted);
    setFiles(std::move(files)); // also stops its pending auto-save
}

void Workspace::deleteFolder(const QUrl &folder)
{
    const QString path = FilePaths::path(folder);
    platform::AlertRequest request;
    request.message = tr("Delete \"%1\" and its contents?").arg(FilePaths::lastComponent(path));
    request.informativeText = tr("This will move the folder and every file inside it to the Trash.");
    request.buttons = {{tr("Delete"), platform::AlertButton::Role::Default},
                       {tr("Cancel"), platform::AlertButton::Role::Cancel}};
    const QPointer<Workspace> self(this);
    const std::optional<qsizetype> answer = ask(request);
    if (!self || answer != 0)
        return;
    if (const std::optional<QString> error = platform::FileManager::moveToTrash(path)) {
        reportTrashFailure(FilePaths::lastComponent(path), *error);
        return;
    }

    const QString prefix = path + u'/';
    QSet<QUuid> removed;
    for (const CSSFilePtr &file : std::as_const(m_files)) {
        if (file->url().toLocalFile().startsWith(prefix))
            removed.insert(file->id());
    }
    const auto isDeleted = [&removed](const CSSFilePtr &file) { return removed.contains(file->id()); };
    moveSelectionOffFiles(isDeleted);
    QList<CSSFilePtr> files = m_files;
    files.removeIf(isDeleted);
    setFiles(std::move(files));
    moveUnreadableFiles(prefix, QString());
    // The sidebar draws folders from the disk.
    Q_EMIT changed();
    Q_EMIT foldersChanged();
}

bool Workspace::moveItem(const QUrl &source, const QUrl &destinationFolder)
{
    const QString sourcePath = FilePaths::path(source);
    const QString destinationPath = FilePaths::path(destinationFolder);

    // The refusals compare standardized paths; the move itself uses the
    // paths as given.
    const QString standardSource = FilePaths::standardized(sourcePath);
    const QString standardDestination = FilePaths::standardized(destinationPath);
    if (FilePaths::removingLastComponent(standardSource) == standardDestination || standardSource == standardDestination
        || standardDestination.startsWith(childPath(standardSource, QString()))) {
        return false;
    }

    const QString target = childPath(destinationPath, FilePaths::lastComponent(sourcePath));
    if (itemExists(target))
        return false;
    // Another window would lose sight of its unsaved edits: it keeps them,
    // but as a file gone from disk.
    if (const QList<CSSFilePtr> held = unsavedFilesElsewhere(standardSource); !held.isEmpty()) {
        platform::AlertRequest request;
        request.style = platform::AlertRequest::Style::Informational;
        request.message = held.size() == 1
            ? tr("\"%1\" has unsaved changes in another window.").arg(held.first()->name())
            : tr("%1 files in \"%2\" have unsaved changes in another window.")
                  .arg(held.size())
                  .arg(FilePaths::lastComponent(sourcePath));
        request.informativeText = held.size() == 1
            ? tr("Save or revert it in that window first, then move it.")
            : tr("Save or revert them in that window first, then move the folder.");
        request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
        ask(request);
        return false;
    }
    // A link moves as itself, like a file, whatever it points to.
    const QFileInfo info(sourcePath);
    const bool isDirectory = info.isDir() && !info.isSymLink();
    if (!moveOnDisk(sourcePath, target))
        return false;

    if (isDirectory) {
        moveFilesUnder(sourcePath + u'/', target + u'/');
        attachWatcher(target);
    } else {
        for (const CSSFilePtr &file : std::as_const(m_files)) {
            if (FilePaths::path(file->url()) == sourcePath) {
                file->setUrl(QUrl::fromLocalFile(target));
                break;
            }
        }
        moveUnreadableFiles(sourcePath, target);
    }
    setFilesSorted(m_files);
    Q_EMIT changed();
    Q_EMIT foldersChanged();
    return true;
}

void Workspace::showInFileManager(const CSSFilePtr &file)
{
    if (file)
        platform::FileManager::showItem(FilePaths::path(file->url()));
}

void Workspace::showFolderInFileManager(const QUrl &folder)
{
    platform::FileManager::showItem(FilePaths::path(folder));
}

void Workspace::closeProject()
{
    settleFiles();
    QList<CSSFilePtr> unsaved;
    for (const CSSFilePtr &file : std::as_const(m_files)) {
        if (file->hasUnsavedChanges())
            unsaved.append(file);
    }

    if (!unsaved.isEmpty()) {
        platform::AlertRequest request;
        request.message = unsaved.size() == 1
            ? tr("Save changes to \"%1\" before closing?").arg(unsaved.first()->name())
            : tr("Save changes to %1 files before closing?").arg(unsaved.size());
        request.informativeText = tr("Your changes will be lost if you don't save.");
        request.buttons = {{tr("Save"), platform::AlertButton::Role::Default},
                           {tr("Don't Save"), platform::AlertButton::Role::Destructive},
                           {tr("Cancel"), platform::AlertButton::Role::Cancel}};
        const QPointer<Workspace> self(this);
        const std::optional<qsizetype> answer = ask(request);
        if (!self)
            return;
        if (answer == 0) {
            const QList<FileSaveFailure> failures = FileSaving::save(unsaved, m_window);
            if (!self)
                return;
            // Closing now would throw away the edits that were not written;
            // the folder stays open so the user can act on them.
            if (!failures.isEmpty()) {
                FileSaving::report(failures, m_window, tr("The project stays open so that your changes are not lost."));
                return;
            }
        } else if (answer != 1) {
            return;
        }
    }

    ++m_scanGeneration; // drops what an open or a rescan has in flight
    m_rescanRunning = false;
    m_knownDirectories.clear();
    m_rootIdentity.reset();
    setFolderMissing(false);
    setUnreadableFiles({});
    m_pendingSelection.reset();
    m_restoringFilePath.reset();
    m_restoringSelector.reset();
    stopWatching();
    setFolderUrl(std::nullopt);
    setLoading(false);
    setFiles({}); // also stops the dropped files' pending auto-saves
    setSelectedFile(nullptr);
    setSelectedRuleset(nullptr);
    // The session writes above keep "lastFolderPath" when there is no folder.
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.remove(lastFolderPathKey());
    defaults.remove(lastSelectedFilePathKey());
    defaults.remove(lastSelectedRulesetSelectorKey());
}

void Workspace::reportTrashFailure(const QString &name, const QString &reason) const
{
    platform::AlertRequest request;
    request.style = platform::AlertRequest::Style::Informational;
    request.message = tr("\"%1\" could not be moved to the Trash.").arg(name);
    request.informativeText = reason + u'\n' + u'\n' + tr("Nothing was deleted.");
    request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
    ask(request);
}

QList<CSSFilePtr> Workspace::unsavedFilesElsewhere(const QString &path) const
{
    const QString prefix = childPath(path, QString());
    QList<CSSFilePtr> held;
    for (const WorkspacePtr &workspace : WorkspaceRegistry::shared().all()) {
        if (workspace.get() == this)
            continue;
        for (const CSSFilePtr &file : workspace->files()) {
            if (!file->hasUnsavedChanges())
                continue;
            const QString heldPath = FilePaths::standardized(FilePaths::path(file->url()));
            if (heldPath == path || heldPath.startsWith(prefix))
                held.append(file);
        }
    }
    return held;
}

// Following the loaded files

QString Workspace::filePath(const model::CSSFile &file) const
{
    auto cached = m_filePaths.find(&file);
    if (cached == m_filePaths.end())
        cached = m_filePaths.insert(&file, {});
    if (cached->second.isEmpty() || cached->first != file.url())
        *cached = {file.url(), FilePaths::path(file.url())};
    return cached->second;
}

void Workspace::followFile(const CSSFilePtr &file)
{
    const std::weak_ptr<model::CSSFile> weak = file;
    QList<QMetaObject::Connection> connections;
    connections.append(connect(file.get(), &model::CSSFile::autoSaveFailed, this, [this, weak](const QString &reason) {
        if (const CSSFilePtr failed = weak.lock())
            reportAutoSaveFailure(failed, reason);
    }));
    // A file kept only for its unsaved edits goes once they are thrown away.
    connections.append(connect(file.get(), &model::CSSFile::dirtyChanged, this, [this, weak](bool dirty) {
        const CSSFilePtr changed = weak.lock();
        if (!dirty && changed && changed->isMissingOnDisk())
            scheduleRescanOf(FilePaths::removingLastComponent(FilePaths::path(changed->url())));
    }));
    const model::CSSFile *followed = file.get();
    connections.append(
        connect(followed, &model::CSSFile::reverted, this, [this, followed] { Q_EMIT fileEditsDiscarded(followed); }));
    m_fileConnections.insert(file.get(), connections);
}

void Workspace::reportAutoSaveFailure(const CSSFilePtr &file, const QString &reason)
{
    // Not from inside the timer that saved: the alert runs its own event
    // loop, and the user is shown it after what they are doing now.
    const std::weak_ptr<model::CSSFile> weak = file;
    platform::postToMain(this, [this, weak, reason] {
        const CSSFilePtr failed = weak.lock();
        if (!failed || !m_files.contains(failed))
            return;
        platform::AlertRequest request;
        request.style = platform::AlertRequest::Style::Informational;
        request.message = tr("\"%1\" could not be saved automatically.").arg(failed->name());
        request.informativeText = tr("%1: %2").arg(failed->name(), reason) + u'\n' + u'\n'
            + tr("Your changes are kept. Save the file to try again.");
        request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
        ask(request);
    });
}

// The saved session

void Workspace::saveSession()
{
    // Coalesced: a selection can change many times a second, and each write
    // would rewrite the whole settings file.
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    if (m_folderUrl)
        defaults.setStringSoon(lastFolderPathKey(), FilePaths::path(*m_folderUrl));
    if (m_selectedFile)
        defaults.setStringSoon(lastSelectedFilePathKey(), FilePaths::path(m_selectedFile->url()));
    else
        defaults.removeSoon(lastSelectedFilePathKey());
    if (m_selectedRuleset)
        defaults.setStringSoon(lastSelectedRulesetSelectorKey(), m_selectedRuleset->selector());
    else
        defaults.removeSoon(lastSelectedRulesetSelectorKey());
    rewriteSessionWindowsList();
}

void Workspace::rewriteSessionWindowsList()
{
    if (!terminating)
        platform::UserDefaults::standard().setBytesSoon(sessionWindowsKey(), encodedSessionWindowsList());
}

void Workspace::writeSessionWindowsListNow()
{
    // Also writes what the coalesced writes left waiting.
    platform::UserDefaults::standard().setBytes(sessionWindowsKey(), encodedSessionWindowsList());
}

void Workspace::flushSession()
{
    platform::UserDefaults::standard().flush();
}

QByteArray Workspace::encodedSessionWindowsList()
{
    QList<SessionWindow> records;
    for (const WorkspacePtr &workspace : WorkspaceRegistry::shared().all()) {
        if (!workspace->m_folderUrl)
            continue;
        SessionWindow record;
        record.folder = FilePaths::path(*workspace->m_folderUrl);
        if (workspace->m_selectedFile)
            record.selectedFile = FilePaths::path(workspace->m_selectedFile->url());
        if (workspace->m_selectedRuleset)
            record.selectedRuleset = workspace->m_selectedRuleset->selector();
        records.append(std::move(record));
    }

    // One record per folder text, the last one winning, in registry order.
    QSet<QString> seen;
    QList<SessionWindow> kept;
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        if (!seen.contains(it->folder)) {
            seen.insert(it->folder);
            kept.append(*it);
        }
    }
    std::reverse(kept.begin(), kept.end());
    return SessionWindow::encodeList(kept);
}

QList<SessionWindow> Workspace::readSessionWindowsList()
{
    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    if (const std::optional<QByteArray> stored = defaults.bytes(sessionWindowsKey())) {
        if (std::optional<QList<SessionWindow>> windows = SessionWindow::decodeList(*stored))
            return std::move(*windows);
    }
    if (const std::optional<QString> folder = defaults.string(lastFolderPathKey())) {
        return {SessionWindow{*folder, defaults.string(lastSelectedFilePathKey()),
                              defaults.string(lastSelectedRulesetSelectorKey())}};
    }
    return {};
}

bool Workspace::isTerminating()
{
    return terminating;
}

void Workspace::setTerminating(bool isTerminating)
{
    terminating = isTerminating;
}

} // namespace velorin::workspace
