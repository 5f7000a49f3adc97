/*
 * Holds the state of one window and announces its changes, while work on the disk goes to three
 * helpers: the folder watch, the rescan and the file operations. Setters store the value first and
 * emit afterwards; the two selection setters then save the session as well. Opening a folder
 * stores its URL, records it and starts a load, and the loaded list later comes in through
 * setFiles(), which starts and stops following individual files. Alerts and choosers run event
 * loops of their own, so code that continues after one checks again that the workspace still
 * exists.
 */
#include "Workspace.h"

#include "FileDisposal.h"
#include "FileOperations.h"
#include "FilePaths.h"
#include "FolderRescan.h"
#include "FolderWatch.h"
#include "RecentFoldersStore.h"
#include "WorkspaceRegistry.h"
#include "WorkspaceSession.h"
#include "platform/Alerts.h"
#include "platform/MainQueue.h"
#include "platform/TextFile.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace velorin::workspace {

using model::CSSFilePtr;
using model::CSSRulesetPtr;

namespace {

// Whether anything is at path, a link that leads nowhere included.
bool itemExists(const QString &path)
{
    // exists() follows links and is false for a dead one; isSymLink() looks at the link itself and
    // catches that case.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

// The rescan and the file operations take a reference to the watch, so it must be built first.
// Members are built in the order of their declaration in the class, not in the order of this list.
Workspace::Workspace()
    : m_watch(std::make_unique<FolderWatch>(*this))
    , m_rescan(std::make_unique<FolderRescan>(*this, *m_watch))
    , m_fileOperations(std::make_unique<FileOperations>(*this, *m_watch))
{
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
    // The signals go out before selectedFileDidChange(), so their slots still see the old card
    // multi-selection, and the previous file is still the one relayed. If a slot selects yet
    // another file, the follow-up work uses m_selectedFile as it then stands.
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

void Workspace::setSelectedRulesetIds(QSet<model::RulesetId> ids)
{
    m_selectedRulesetIds = std::move(ids);
    Q_EMIT changed();
}

void Workspace::setShouldShowNewRulesetSheet(bool requested)
{
    // Resetting the flag to false emits changed() too, so a watching pane has to test for true and
    // not act on the signal alone. The other request flags work the same way.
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

void Workspace::setSelectedVariablePropertyId(std::optional<model::DeclarationId> id)
{
    m_selectedVariablePropertyId = id;
    Q_EMIT changed();
}

void Workspace::setSelectedVariableRulesetId(std::optional<model::RulesetId> id)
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
    // Compared before the new tab is stored, since afterwards the two would be equal. Slots of
    // canvasTabChanging() already read the new tab from canvasTab().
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
    // Files are matched by object and not by path, so a renamed file that keeps its object counts
    // as staying. The set avoids searching the new list once for every old file.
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
        // take() also removes the entry. The key is a bare address, and a leftover entry would
        // make a later file created at that address look as if it were followed already.
        for (const QMetaObject::Connection &connection : m_fileConnections.take(file.get()))
            disconnect(connection);
        m_filePaths.remove(file.get());
        leaving.append(file);
    }
    for (const CSSFilePtr &file : std::as_const(files)) {
        // A file that stays keeps its connections; following it twice would report each failed
        // auto-save twice.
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
        // self is tested first because openFolder() must not run on a workspace destroyed while
        // the chooser was open.
        if (self && folder && !folder->isEmpty())
            openFolder(*folder);
    });
}

std::optional<FileSaveFailure> Workspace::saveCurrentFile()
{
    // A copy keeps the file alive and fixes which one is saved, since saving may ask the user and
    // the selection may move meanwhile.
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
    // Copied before the ruleset selection is cleared: slots of that change may select another
    // file, and the one to revert is the one selected at the call.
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
    WorkspaceSession::save(*this);
    // This setter emits changed() again, so one write of the selected file announces itself at
    // least twice.
    setSelectedRulesetIds({});

    // Without this, changes of every file selected earlier would still be passed on as the
    // workspace's own. The handle is emptied as well, because a null selection makes no new
    // connection.
    disconnect(m_selectedFileRelay);
    m_selectedFileRelay = {};
    if (m_selectedFile)
        m_selectedFileRelay = connect(m_selectedFile.get(), &model::CSSFile::changed, this, &Workspace::changed);
}

void Workspace::selectedRulesetDidChange()
{
    WorkspaceSession::save(*this);
}

// Opening, loading and rescanning the folder

void Workspace::openFolder(const QUrl &url)
{
    setFolderUrl(url);
    WorkspaceSession::rememberFolder(url);
    RecentFoldersStore::shared().record(url);
    // The two empty values are the file and the ruleset to restore; loadSessionEntry() passes the
    // saved ones here.
    m_rescan->load(url, std::nullopt, std::nullopt);
}

bool Workspace::isLoading() const
{
    return m_rescan->isLoading();
}

std::optional<double> Workspace::loadProgress() const
{
    return m_rescan->loadProgress();
}

bool Workspace::hasScanPending() const
{
    return m_rescan->hasScanPending();
}

void Workspace::selectFile(const QUrl &url)
{
    if (m_rescan->isLoading()) {
        m_rescan->deferSelection(url);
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

void Workspace::reloadFiles()
{
    m_rescan->reloadAll();
}

void Workspace::setFolderMissing(bool missing)
{
    // Unlike the public setters, this one stays silent when the value is unchanged.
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
    // A new table is built because inserting into a QHash while walking it can invalidate the
    // iterator.
    QHash<QString, platform::TextFile::ReadFailure> moved;
    bool changed = false;
    for (auto it = m_unreadableFiles.cbegin(); it != m_unreadableFiles.cend(); ++it) {
        // The ending "/" marks a folder: "/site/css/" matches "/site/css/a.css" but not
        // "/site/css-old/a.css". A prefix without it names one file and has to match exactly.
        const bool moves = oldPrefix.endsWith(u'/') ? it.key().startsWith(oldPrefix) : it.key() == oldPrefix;
        if (!moves) {
            moved.insert(it.key(), it.value());
            continue;
        }
        changed = true;
        // Moving "/site/css/" to "/site/styles/" cuts ten characters from "/site/css/a.css" and
        // gives "/site/styles/a.css". For a single file nothing is left after the cut, so
        // newPrefix is the whole new path.
        if (!newPrefix.isEmpty())
            moved.insert(newPrefix + it.key().sliced(oldPrefix.size()), it.value());
    }
    if (changed)
        setUnreadableFiles(std::move(moved));
}

// Creating, duplicating, renaming, deleting, moving and revealing

void Workspace::createNewFile()
{
    m_fileOperations->createNewFile();
}

void Workspace::createNewFile(const std::optional<QUrl> &directory)
{
    m_fileOperations->createNewFile(directory);
}

void Workspace::createNewFolder(const std::optional<QUrl> &directory)
{
    m_fileOperations->createNewFolder(directory);
}

void Workspace::duplicateFile(const CSSFilePtr &file)
{
    m_fileOperations->duplicateFile(file);
}

void Workspace::renameFile(const CSSFilePtr &file, const QString &typedName)
{
    m_fileOperations->renameFile(file, typedName);
}

void Workspace::renameFolder(const QUrl &folder, const QString &typedName)
{
    m_fileOperations->renameFolder(folder, typedName);
}

void Workspace::deleteFile(const CSSFilePtr &file)
{
    m_fileOperations->deleteFile(file);
}

void Workspace::deleteFolder(const QUrl &folder)
{
    m_fileOperations->deleteFolder(folder);
}

bool Workspace::moveItem(const QUrl &source, const QUrl &destinationFolder)
{
    return m_fileOperations->moveItem(source, destinationFolder);
}

void Workspace::showInFileManager(const CSSFilePtr &file)
{
    m_fileOperations->showInFileManager(file);
}

void Workspace::showFolderInFileManager(const QUrl &folder)
{
    m_fileOperations->showFolderInFileManager(folder);
}

// Closing

std::optional<qsizetype> Workspace::ask(platform::AlertRequest request) const
{
    platform::Alerts *alerts = platform::Alerts::current();
    if (!alerts)
        return std::nullopt;
    request.window = m_window;
    return alerts->runAlert(request);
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
        // One unsaved file is named in the question; with three, it reads "Save changes to 3 files
        // before closing?".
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
        // The answer is an index into request.buttons, so 0 is "Save" and 1 is "Don't Save".
        // Reordering the buttons means changing these tests too.
        if (answer == 0) {
            const QList<FileSaveFailure> failures = FileSaving::save(unsaved, m_window);
            // Saving may put a question of its own, during which the workspace can be destroyed.
            if (!self)
                return;
            // Closing now would throw away the edits that were not written;
            // the folder stays open so the user can act on them.
            if (!failures.isEmpty()) {
                FileSaving::report(failures, m_window, tr("The project stays open so that your changes are not lost."));
                return;
            }
        } else if (answer != 1) {
            // Reached for "Cancel" and also when no Alerts are installed: an empty optional
            // differs from 1, so unsaved edits are not dropped without an answer.
            return;
        }
    }

    m_rescan->dropScans();
    setFolderMissing(false);
    setUnreadableFiles({});
    m_rescan->stop();
    // Cleared before the selections, whose setters save the session: those saves then find no
    // folder. The single-window keys are removed after the last of these saves.
    setFolderUrl(std::nullopt);
    m_rescan->setLoading(false);
    setFiles({}); // also stops the dropped files' pending auto-saves
    // Until this line, slots called by setFiles() still see the old selected file, which
    // m_selectedFile keeps alive although it has left files().
    setSelectedFile(nullptr);
    setSelectedRuleset(nullptr);
    // The session writes above keep "lastFolderPath" when there is no folder.
    WorkspaceSession::forgetSingleWindowKeys();
}

// Following the loaded files

QString Workspace::filePath(const model::CSSFile &file) const
{
    auto cached = m_filePaths.find(&file);
    if (cached == m_filePaths.end())
        cached = m_filePaths.insert(&file, {});
    // A fresh entry has an empty path and is filled here. After a rename or move the remembered
    // URL no longer matches, so the path is worked out again.
    if (cached->second.isEmpty() || cached->first != file.url())
        *cached = {file.url(), FilePaths::path(file.url())};
    return cached->second;
}

void Workspace::followFile(const CSSFilePtr &file)
{
    // The lambdas hold the file weakly: they live in the file's own connections, so a strong
    // pointer there would keep the file from ever being freed.
    const std::weak_ptr<model::CSSFile> weak = file;
    QList<QMetaObject::Connection> connections;
    connections.append(connect(file.get(), &model::CSSFile::autoSaveFailed, this, [this, weak](const QString &reason) {
        if (const CSSFilePtr failed = weak.lock())
            reportAutoSaveFailure(failed, reason);
    }));
    // A file kept only for its unsaved edits goes once they are thrown away;
    // one kept over another program's version is read again once nothing
    // is left to keep (the input abandoned, the edits taken back).
    const auto lookAgain = [this, weak] {
        const CSSFilePtr changed = weak.lock();
        // A file in step with the disk needs no second look. For the others, the folder holding
        // them is scanned: "/site/css/a.css" leads to a rescan of "/site/css".
        if (changed && (changed->isMissingOnDisk() || changed->hasOtherVersionOnDisk()))
            m_rescan->scheduleRescanOf(FilePaths::removingLastComponent(FilePaths::path(changed->url())));
    };
    // Only the change to clean matters here; a file that becomes dirty has edits to keep.
    connections.append(connect(file.get(), &model::CSSFile::dirtyChanged, this, [lookAgain](bool dirty) {
        if (!dirty)
            lookAgain();
    }));
    connections.append(connect(file.get(), &model::CSSFile::inputFinished, this, lookAgain));
    // The bare pointer is enough, as the file is the sender and exists while its own signal is
    // delivered.
    const model::CSSFile *followed = file.get();
    connections.append(
        connect(followed, &model::CSSFile::reverted, this, [this, followed] { Q_EMIT fileEditsDiscarded(followed); }));
    // Stored so that setFiles() can cut exactly these connections when the file leaves the list.
    m_fileConnections.insert(file.get(), connections);
}

void Workspace::reportAutoSaveFailure(const CSSFilePtr &file, const QString &reason)
{
    // Not from inside the timer that saved: the alert runs its own event
    // loop, and the user is shown it after what they are doing now.
    const std::weak_ptr<model::CSSFile> weak = file;
    platform::postToMain(this, [this, weak, reason] {
        // By this later turn the file may have been freed or have left the list; the failure then
        // goes unreported.
        const CSSFilePtr failed = weak.lock();
        if (!failed || !m_files.contains(failed))
            return;
        platform::AlertRequest request;
        request.style = platform::AlertRequest::Style::Error;
        request.message = tr("\"%1\" could not be saved automatically.").arg(failed->name());
        request.informativeText = tr("%1: %2").arg(failed->name(), reason) + u'\n' + u'\n'
            + tr("Your changes are kept. Save the file to try again.");
        request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
        ask(request);
    });
}

// The saved session

void Workspace::loadSessionEntry(const SessionWindow &entry)
{
    // Only existence is checked, not that the item is a folder.
    if (entry.folder.isEmpty() || !itemExists(entry.folder))
        return;
    const QUrl url = QUrl::fromLocalFile(entry.folder);
    // Asked before setFolderUrl(), because afterwards this workspace could itself be the match.
    if (WorkspaceRegistry::shared().workspaceForFolder(url))
        return;
    setFolderUrl(url);
    m_rescan->load(url, entry.selectedFile, entry.selectedRuleset);
}

void Workspace::rewriteSessionWindowsList()
{
    WorkspaceSession::rewriteList();
}

void Workspace::writeSessionWindowsListNow()
{
    WorkspaceSession::writeListNow();
}

void Workspace::flushSession()
{
    WorkspaceSession::flush();
}

QList<SessionWindow> Workspace::readSessionWindowsList()
{
    return WorkspaceSession::readList();
}

bool Workspace::isTerminating()
{
    return WorkspaceSession::isTerminating();
}

void Workspace::setTerminating(bool terminating)
{
    WorkspaceSession::setTerminating(terminating);
}

} // namespace velorin::workspace
