#include "FileOperations.h"

#include "FilePaths.h"
#include "FolderWatch.h"
#include "Workspace.h"
#include "WorkspaceRegistry.h"
#include "platform/Alerts.h"
#include "platform/FileManager.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <utility>

namespace velorin::workspace {

using model::CSSFilePtr;

namespace {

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

FileOperations::FileOperations(Workspace &workspace, FolderWatch &watch)
    : m_workspace(workspace)
    , m_watch(watch)
{
}

void FileOperations::selectNewFile(const CSSFilePtr &file)
{
    m_workspace.setSelectedFile(file);
    m_workspace.setSelectedRuleset(nullptr);
}

void FileOperations::setFilesSorted(QList<CSSFilePtr> files)
{
    FilePaths::sortByPath(files);
    m_workspace.setFiles(std::move(files));
}

void FileOperations::moveFilesUnder(const QString &oldPrefix, const QString &newPrefix)
{
    for (const CSSFilePtr &file : m_workspace.files()) {
        const QString path = file->url().toLocalFile();
        if (path.startsWith(oldPrefix))
            file->setUrl(QUrl::fromLocalFile(newPrefix + path.sliced(oldPrefix.size())));
    }
    m_workspace.moveUnreadableFiles(oldPrefix, newPrefix);
}

void FileOperations::createNewFile()
{
    std::optional<QUrl> directory;
    if (m_workspace.selectedFile())
        directory =
            QUrl::fromLocalFile(FilePaths::removingLastComponent(FilePaths::path(m_workspace.selectedFile()->url())));
    createNewFile(directory);
}

void FileOperations::createNewFile(const std::optional<QUrl> &directory)
{
    const std::optional<QUrl> target = directory && !directory->isEmpty() ? directory : m_workspace.folderUrl();
    if (!target)
        return;
    const QString path = freeItemPath(FilePaths::path(*target), QStringLiteral("untitled.css"),
                                      [](qint64 number) { return QStringLiteral("untitled %1.css").arg(number); });
    // A file that cannot be made is not listed as if it were: the user is
    // told why, and nothing changes.
    QFile made(path);
    if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        platform::AlertRequest request;
        request.style = platform::AlertRequest::Style::Error;
        request.message = tr("\"%1\" could not be created.").arg(FilePaths::lastComponent(path));
        request.informativeText = made.errorString();
        request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
        m_workspace.ask(request);
        return;
    }
    made.close();

    const CSSFilePtr file =
        std::make_shared<model::CSSFile>(QUrl::fromLocalFile(path), model::CSSRulesetList(), QString());
    file->setDiskStamp(platform::TextFile::stamp(path));
    QList<CSSFilePtr> files = m_workspace.files();
    files.append(file);
    setFilesSorted(std::move(files));
    selectNewFile(file);
    m_workspace.setPendingRenameFileId(file->id());
}

void FileOperations::createNewFolder(const std::optional<QUrl> &directory)
{
    const std::optional<QUrl> target = directory && !directory->isEmpty() ? directory : m_workspace.folderUrl();
    if (!target)
        return;
    const QString path = freeItemPath(FilePaths::path(*target), QStringLiteral("untitled folder"),
                                      [](qint64 number) { return QStringLiteral("untitled folder %1").arg(number); });
    // The sidebar is asked to rename it even when it could not be made; the
    // watcher then has nothing to watch.
    QDir().mkdir(path);
    m_watch.attachWatcher(path);
    m_workspace.setPendingRenameFolderPath(path);
    // The sidebar draws folders from the disk.
    Q_EMIT m_workspace.changed();
    Q_EMIT m_workspace.foldersChanged();
}

void FileOperations::duplicateFile(const CSSFilePtr &file)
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
    QList<CSSFilePtr> files = m_workspace.files();
    files.append(copy);
    setFilesSorted(std::move(files));
    selectNewFile(copy);
}

void FileOperations::renameFile(const CSSFilePtr &file, const QString &typedName)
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
    setFilesSorted(m_workspace.files());
}

void FileOperations::renameFolder(const QUrl &folder, const QString &typedName)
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
    setFilesSorted(m_workspace.files());
    // The sidebar draws folders from the disk. The watchers learn of the
    // new path from the reload the move causes.
    Q_EMIT m_workspace.changed();
    Q_EMIT m_workspace.foldersChanged();
}

template<typename Predicate>
void FileOperations::moveSelectionOffFiles(Predicate &&isLeaving)
{
    if (!m_workspace.selectedFile() || !isLeaving(m_workspace.selectedFile()))
        return;
    // Held across the selection handlers, which may run any code.
    const QList<CSSFilePtr> files = m_workspace.files();
    CSSFilePtr next;
    for (const CSSFilePtr &file : files) {
        if (!isLeaving(file)) {
            next = file;
            break;
        }
    }
    selectNewFile(next);
}

void FileOperations::deleteFile(const CSSFilePtr &file)
{
    if (!file)
        return;
    platform::AlertRequest request;
    request.message = tr("Delete \"%1\"?").arg(file->name());
    request.informativeText = tr("This will move the file to the Trash.");
    request.buttons = {{tr("Delete"), platform::AlertButton::Role::Default},
                       {tr("Cancel"), platform::AlertButton::Role::Cancel}};
    // The alert runs its own event loop, in which anything may happen.
    const QPointer<Workspace> self(&m_workspace);
    const CSSFilePtr held = file;
    const std::optional<qsizetype> answer = m_workspace.ask(request);
    if (!self || answer != 0)
        return;
    if (const std::optional<QString> error = platform::FileManager::moveToTrash(FilePaths::path(held->url()))) {
        reportTrashFailure(held->name(), *error);
        return;
    }

    const QUuid id = held->id();
    const auto isDeleted = [id](const CSSFilePtr &candidate) { return candidate->id() == id; };
    moveSelectionOffFiles(isDeleted);
    QList<CSSFilePtr> files = m_workspace.files();
    files.removeIf(isDeleted);
    m_workspace.setFiles(std::move(files)); // also stops its pending auto-save
}

void FileOperations::deleteFolder(const QUrl &folder)
{
    const QString path = FilePaths::path(folder);
    platform::AlertRequest request;
    request.message = tr("Delete \"%1\" and its contents?").arg(FilePaths::lastComponent(path));
    request.informativeText = tr("This will move the folder and every file inside it to the Trash.");
    request.buttons = {{tr("Delete"), platform::AlertButton::Role::Default},
                       {tr("Cancel"), platform::AlertButton::Role::Cancel}};
    const QPointer<Workspace> self(&m_workspace);
    const std::optional<qsizetype> answer = m_workspace.ask(request);
    if (!self || answer != 0)
        return;
    if (const std::optional<QString> error = platform::FileManager::moveToTrash(path)) {
        reportTrashFailure(FilePaths::lastComponent(path), *error);
        return;
    }

    const QString prefix = path + u'/';
    QSet<QUuid> removed;
    for (const CSSFilePtr &file : m_workspace.files()) {
        if (file->url().toLocalFile().startsWith(prefix))
            removed.insert(file->id());
    }
    const auto isDeleted = [&removed](const CSSFilePtr &file) { return removed.contains(file->id()); };
    moveSelectionOffFiles(isDeleted);
    QList<CSSFilePtr> files = m_workspace.files();
    files.removeIf(isDeleted);
    m_workspace.setFiles(std::move(files));
    m_workspace.moveUnreadableFiles(prefix, QString());
    // The sidebar draws folders from the disk.
    Q_EMIT m_workspace.changed();
    Q_EMIT m_workspace.foldersChanged();
}

bool FileOperations::moveItem(const QUrl &source, const QUrl &destinationFolder)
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
        m_workspace.ask(request);
        return false;
    }
    // A link moves as itself, like a file, whatever it points to.
    const QFileInfo info(sourcePath);
    const bool isDirectory = info.isDir() && !info.isSymLink();
    if (!moveOnDisk(sourcePath, target))
        return false;

    if (isDirectory) {
        moveFilesUnder(sourcePath + u'/', target + u'/');
        m_watch.attachWatcher(target);
    } else {
        for (const CSSFilePtr &file : m_workspace.files()) {
            if (FilePaths::path(file->url()) == sourcePath) {
                file->setUrl(QUrl::fromLocalFile(target));
                break;
            }
        }
        m_workspace.moveUnreadableFiles(sourcePath, target);
    }
    setFilesSorted(m_workspace.files());
    Q_EMIT m_workspace.changed();
    Q_EMIT m_workspace.foldersChanged();
    return true;
}

void FileOperations::showInFileManager(const CSSFilePtr &file)
{
    if (file)
        showItem(FilePaths::path(file->url()));
}

void FileOperations::showFolderInFileManager(const QUrl &folder)
{
    showItem(FilePaths::path(folder));
}

void FileOperations::showItem(const QString &path)
{
    Workspace *workspace = &m_workspace;
    platform::FileManager::showItem(path, workspace, [workspace, path] {
        platform::AlertRequest request;
        request.style = platform::AlertRequest::Style::Error;
        request.message = tr("No file manager was found.");
        request.informativeText =
            tr("No program on this computer shows folders, so \"%1\" cannot be shown. Install a file manager.")
                .arg(FilePaths::lastComponent(path));
        request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
        workspace->ask(request);
    });
}

void FileOperations::reportTrashFailure(const QString &name, const QString &reason) const
{
    platform::AlertRequest request;
    request.style = platform::AlertRequest::Style::Error;
    request.message = tr("\"%1\" could not be moved to the Trash.").arg(name);
    request.informativeText = reason + u'\n' + u'\n' + tr("Nothing was deleted.");
    request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
    m_workspace.ask(request);
}

QList<CSSFilePtr> FileOperations::unsavedFilesElsewhere(const QString &path) const
{
    const QString prefix = childPath(path, QString());
    QList<CSSFilePtr> held;
    for (const WorkspacePtr &workspace : WorkspaceRegistry::shared().all()) {
        if (workspace.get() == &m_workspace)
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

} // namespace velorin::workspace
