#pragma once

#include "CanvasTab.h"
#include "FileSaving.h"
#include "SessionWindow.h"
#include "model/CSSFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

namespace velorin::platform {
struct AlertRequest;
struct FolderPanelRequest;
} // namespace velorin::platform

namespace velorin::workspace {

class FileOperations;
class FolderRescan;
class FolderWatch;

// The model of one window: the open folder, its parsed stylesheets, the
// selection (file, ruleset with the card multi-selection, custom property),
// the editor tab, and the one-shot requests that a menu command or a pane
// makes of another pane. Held by std::shared_ptr; the window's views read it
// and write its public fields. Main thread only.
//
// changed() is emitted once for every write of a published field (every
// setter below, also of an equal value, and the workspace's own writes of
// folderUrl() and files()), after the value is stored, so a slot reads the
// new value. Finer signals follow changed() for the fields that views track
// on their own.
//
// Request flags: the requester sets one to true; the pane that owns the
// action watches for the change to true, sets it back to false and acts. No
// one else resets a flag.
//
// Opening a folder returns at once: the walk, the reading and the parsing
// run on other threads while isLoading() is true, and the files join
// files() on a later turn of the event loop, announced by filesLoaded().
//
// While a folder is open, it, every non-hidden folder below it and every
// loaded file are watched; changes on disk are gathered for a short moment,
// then the folders the system named are listed again (one level deep, and
// new folders whole) off the main thread, and the difference is applied,
// as reloadFiles() describes. The folder holding the open folder is watched
// as well, for the open folder itself being renamed, moved away, deleted or
// replaced; while it is gone, the nearest folder above it that exists is
// watched, so that it is found again when it comes back.
//
// Unsaved edits are never dropped because of the disk: a loaded file with
// unsaved edits that vanishes from disk stays in files(), marked
// isMissingOnDisk(), until it is saved (which writes it again) or reverted.
// The same holds when the open folder itself goes: its files without
// unsaved edits leave files(), those with edits stay, marked missing, with
// the folder's path as their vanishedFolder(), so that saving one asks
// before it makes the folder again (see FileSaving).
// A file changed on disk by another program is read again when it has no
// unsaved edits; one that has them keeps them, marked at once
// (CSSFile::hasOtherVersionOnDisk()), and saving it asks before it
// overwrites the other version (see FileSaving). Input typed into an editor
// and not in the model yet (CSSFile::hasUnfinishedInput()) counts as unsaved
// edits; once it is committed or abandoned, the file is looked at again: it
// is read anew if nothing is left unsaved, else stays marked. One rewritten as something
// that cannot be read as text keeps the version read before, marked
// (CSSFile::unreadableVersionOnDisk()), and saving it asks the same. An auto-save that fails or
// leaves another program's change alone is reported once in an alert.
//
// Every write of selectedFile() or selectedRuleset() saves the session
// (see the session section below). A write of selectedFile() also
// empties the card multi-selection and makes the workspace relay the new
// file's changed() as its own, so that views watching only the workspace
// follow the selected file's rulesets and dirty flag; no other file is
// relayed.
//
// The file and folder operations act on the disk first and then bring the
// model in line; one that cannot be carried out ends silently with the
// model unchanged, unless said otherwise. A renamed or moved file keeps its
// CSSFile object, so its selection, edits and observers stay attached.
class Workspace : public QObject
{
    Q_OBJECT

public:
    Workspace();
    ~Workspace() override;

    // The window that shows this workspace, set by the window itself; null
    // once that window is gone. Not published.
    QObject *window() const { return m_window; }
    void setWindow(QObject *window) { m_window = window; }

    // The open folder; nullopt while none is.
    const std::optional<QUrl> &folderUrl() const { return m_folderUrl; }
    // True while the open folder is gone from disk (moved, renamed or
    // deleted by another program, or missing when opened); changed()
    // follows each flip.
    bool isFolderMissing() const { return m_folderMissing; }

    // The stylesheets of the open folder in path order (see FilePaths); the
    // workspace owns them and alone changes the list.
    const QList<model::CSSFilePtr> &files() const { return m_files; }

    // The stylesheets of the open folder that could not be read as text,
    // by path (the folder's path joined with the entry names), with why.
    // They are not in files(): never opened, written, selected or counted.
    // Every rescan reads them again, and one readable by then joins files();
    // they are watched like loaded files, so that rewriting one in place
    // causes that rescan. A file that vanishes leaves the table; renaming,
    // moving or deleting a folder here takes its entries along at once.
    // unreadableFilesChanged() follows changed() whenever the table changes.
    const QHash<QString, platform::TextFile::ReadFailure> &unreadableFiles() const { return m_unreadableFiles; }

    // The file the canvas and the property panel show: one of files(), or
    // null.
    const model::CSSFilePtr &selectedFile() const { return m_selectedFile; }
    void setSelectedFile(model::CSSFilePtr file);

    // The ruleset of the selected file whose declarations the property panel
    // shows, or null.
    const model::CSSRulesetPtr &selectedRuleset() const { return m_selectedRuleset; }
    void setSelectedRuleset(model::CSSRulesetPtr ruleset);

    // The ids of the selected cards of the selected file.
    const QSet<model::RulesetId> &selectedRulesetIds() const { return m_selectedRulesetIds; }
    void setSelectedRulesetIds(QSet<model::RulesetId> ids);
    // Changes the set in place (insert or remove one id) and announces once.
    template<typename Modify>
    void modifySelectedRulesetIds(Modify &&modify)
    {
        modify(m_selectedRulesetIds);
        Q_EMIT changed();
    }

    // Request flags, see above.
    bool shouldShowNewRulesetSheet() const { return m_shouldShowNewRulesetSheet; }
    void setShouldShowNewRulesetSheet(bool requested);
    bool shouldAddProperty() const { return m_shouldAddProperty; }
    void setShouldAddProperty(bool requested);
    bool shouldFocusSearch() const { return m_shouldFocusSearch; }
    void setShouldFocusSearch(bool requested);
    bool shouldFocusPropertyPanel() const { return m_shouldFocusPropertyPanel; }
    void setShouldFocusPropertyPanel(bool requested);
    bool shouldDeleteRuleset() const { return m_shouldDeleteRuleset; }
    void setShouldDeleteRuleset(bool requested);

    // The custom property selected on the variables tab and the ruleset that
    // holds it, assigned together by their writers. A new selected file
    // leaves them alone.
    const std::optional<model::DeclarationId> &selectedVariablePropertyId() const
    {
        return m_selectedVariablePropertyId;
    }
    void setSelectedVariablePropertyId(std::optional<model::DeclarationId> id);
    const std::optional<model::RulesetId> &selectedVariableRulesetId() const { return m_selectedVariableRulesetId; }
    void setSelectedVariableRulesetId(std::optional<model::RulesetId> id);

    bool shouldAddVariable() const { return m_shouldAddVariable; }
    void setShouldAddVariable(bool requested);

    CanvasTab canvasTab() const { return m_canvasTab; }
    void setCanvasTab(CanvasTab tab);

    // A file or folder just created whose sidebar row is to start inline
    // renaming; the row clears it when it does.
    const std::optional<QUuid> &pendingRenameFileId() const { return m_pendingRenameFileId; }
    void setPendingRenameFileId(std::optional<QUuid> id);
    const std::optional<QString> &pendingRenameFolderPath() const { return m_pendingRenameFolderPath; }
    void setPendingRenameFolderPath(std::optional<QString> path);

    // The last component of the folder's path; "No Folder Open" without one.
    QString folderName() const;

    // The texts of the folder chooser, also used by the Open Folder command's
    // own chooser.
    static platform::FolderPanelRequest folderPanelRequest();

    // On the next turn of the event loop, asks the installed Alerts for a
    // folder and opens it. Cancelling changes nothing. Dropped if the
    // workspace is destroyed first.
    void openFolderPanel();

    // Makes url the open folder: stores it, writes it to the user defaults as
    // "lastFolderPath", records it in the recent folders, and starts loading
    // it. The files of a previous folder are dropped at once without asking,
    // unsaved edits and all; their pending auto-saves are cancelled, and so
    // is what an earlier open or rescan still has in flight. When the load
    // is done, files() holds the folder's stylesheets, the first one is
    // selected (or the one a selectFile() made meanwhile asked for), the
    // folder is watched, and filesLoaded() is emitted. A folder that cannot
    // be read leaves files() empty.
    void openFolder(const QUrl &url);

    // True from openFolder() or loadSessionEntry() until the files are in
    // files(), or the folder is closed. changed() and loadingChanged() follow
    // each flip.
    bool isLoading() const;
    // How much of the loading's reading and parsing is done, from 0 to 1, by
    // bytes; nullopt while that is not known yet (the folder is still being
    // walked) or nothing loads.
    std::optional<double> loadProgress() const;
    // True while a load or a rescan runs, or one is gathering the watchers'
    // events: files() may be about to change from the disk. Also while the
    // watches of the folders found are still being set up (a few hundred per
    // turn of the event loop), when a change there may go unnoticed.
    bool hasScanPending() const;

    // Selects the loaded file whose path, standardized, equals url's
    // standardized; does nothing when none does. The ruleset selection is
    // left as it is. While the folder loads, the request is kept and carried
    // out once the files are there (the last request wins).
    void selectFile(const QUrl &url);

    // Brings files() in step with the whole tree on disk, on a later turn of
    // the event loop (filesLoaded() follows): stylesheets that appeared are
    // read and parsed (unreadable ones are tried again next time); loaded
    // ones that vanished are dropped, unless they have unsaved edits (then
    // they stay, marked missing); the selection moves to the first file left
    // when the selected one goes; loaded files without unsaved edits that
    // another program changed are read again (their selected ruleset, if
    // any, is cleared); new folders and files are watched. The watchers do
    // the same for the folders they name. Does nothing without a folder or
    // while it loads; when the folder cannot be read, the files stay; when
    // it is gone, its files go or stay as said above, and it is looked for.
    void reloadFiles();

    // Saves the selected file, changed or not, asking first when that would
    // overwrite another program's change (FileSaving::save()); nullopt when
    // it was written or no file is selected.
    std::optional<FileSaveFailure> saveCurrentFile();
    // Saves every file with unsaved changes, in list order, going on past
    // failures; returns the files that were not written.
    QList<FileSaveFailure> saveAllFiles();
    // Clears the ruleset selection, then reverts the selected file to the
    // text on disk, else the text last loaded or saved (the new rulesets
    // arrive on the next turn of the event loop). Does nothing without a
    // selected file.
    void revertCurrentFile();
    bool hasAnyUnsavedChanges() const;
    // Runs the queued steps of every file now (CSSFile::settle()), so that
    // the unsaved-changes flags count an edit or a save made this very turn
    // of the event loop: what a question about unsaved files reads first.
    void settleFiles();

    // Creating, duplicating and renaming. A new file or folder is given the
    // first free name in its directory ("untitled.css", "untitled 2.css", ...;
    // "untitled folder", "untitled folder 2", ...), where any item on disk
    // takes a name, and is handed to the sidebar for renaming through
    // pendingRenameFileId() / pendingRenameFolderPath().

    // Creates an empty stylesheet beside the selected file, else in the open
    // folder; does nothing with neither.
    void createNewFile();
    // Creates an empty stylesheet in directory, else in the open folder, and
    // selects it (no ruleset). When it cannot be created on disk, an alert
    // gives the system's reason and nothing changes.
    void createNewFile(const std::optional<QUrl> &directory);
    // Creates a folder in directory, else in the open folder, and watches it.
    // files() and the selection stay; changed() tells the sidebar, which
    // draws folders from the disk. A folder that cannot be created is still
    // requested for renaming.
    void createNewFolder(const std::optional<QUrl> &directory = std::nullopt);
    // Copies file on disk beside it as "name copy.ext" ("name copy 2.ext",
    // ...), with the text last saved, and selects the copy (no ruleset).
    void duplicateFile(const model::CSSFilePtr &file);
    // Renames file to name as typed: spaces trimmed from both ends, ".css"
    // appended unless it ends so in any letter case. Refused (nothing
    // changes) when the name is empty, begins with "." (a hidden item leaves
    // the folder's listing), holds "/" or NUL, is the current name, or is
    // taken on disk.
    void renameFile(const model::CSSFilePtr &file, const QString &name);
    // Renames the folder at folder to name as typed (trimmed; no extension
    // added), refused as for files. Loaded files under it follow, as the same
    // objects.
    void renameFolder(const QUrl &folder, const QString &name);

    // Deleting, moving, revealing and closing.

    // After the user confirms, moves file to the trash and drops it, edits
    // and all; when it was selected, selects the first other file. When the
    // trash cannot take it, an alert says why and nothing changes.
    void deleteFile(const model::CSSFilePtr &file);
    // After the user confirms, moves the folder and everything in it to the
    // trash and drops the files under it; when one of them was selected,
    // selects the first file left. When the trash cannot take it, an alert
    // says why and nothing changes.
    void deleteFolder(const QUrl &folder);
    // Moves the file or folder at source (inside the open folder or not)
    // into destinationFolder, keeping its name. Returns false, with nothing
    // changed, when it is already there, when destinationFolder is source or
    // inside it, when the name is taken there, or when the move fails; and,
    // after an alert asking to save or revert them first, when another
    // window holds unsaved edits of a file it would move (that window would
    // lose sight of them). Loaded files that move keep their objects; a
    // stylesheet brought in from elsewhere joins files() on the next reload.
    bool moveItem(const QUrl &source, const QUrl &destinationFolder);
    // Opens the desktop's file manager on the item.
    void showInFileManager(const model::CSSFilePtr &file);
    void showFolderInFileManager(const QUrl &folder);
    // Closes the open folder after asking about unsaved files (as they stand
    // after settleFiles()): "Save" saves
    // them first (FileSaving::save()), "Don't Save" drops them (and their
    // pending auto-saves), anything else keeps everything. When a file is
    // not saved, the folder stays open, and an alert names the files that
    // could not be written. Closing stops watching,
    // empties folder, files and selection, and removes the single-window
    // session keys; the workspace stays, without a folder.
    void closeProject();

    // The saved session: the windows to reopen at the next launch, as a
    // list of SessionWindow under "sessionWindows" in the user defaults,
    // rewritten on every change of a selection and whenever a workspace is
    // unregistered. The single-window keys "lastFolderPath",
    // "lastSelectedFilePath" and "lastSelectedRulesetSelector" keep the
    // workspace whose selection changed last, for when no list is stored.
    //
    // These writes are coalesced (UserDefaults::setStringSoon()): the user
    // defaults read them back at once, while the settings file gets them at
    // most once a second, together. writeSessionWindowsListNow() and
    // flushSession() write them at once; whoever ends the process calls one
    // of them last.

    // Rewrites the list from the registered workspaces, unless the
    // application is terminating; coalesced.
    static void rewriteSessionWindowsList();
    // Rewrites the list from the registered workspaces, in registry order,
    // one record per folder (the last workspace showing a folder wins), and
    // writes it to the settings file at once with every session write still
    // waiting.
    static void writeSessionWindowsListNow();
    // Writes the session writes still waiting to the settings file now.
    static void flushSession();
    // The stored list, else one record from the single-window keys, else
    // none. Folders are neither checked nor de-duplicated.
    static QList<SessionWindow> readSessionWindowsList();
    // Once true (when the application is about to quit, after a last
    // writeSessionWindowsListNow()), the list stays as it is, so the windows
    // closing during the quit stay in the session. The single-window keys
    // are still written.
    static bool isTerminating();
    static void setTerminating(bool terminating);

    // Opens entry's folder here and restores its selected file and ruleset,
    // falling back to the first file. Does nothing when nothing exists at the
    // folder's path or a registered workspace shows it already. Unlike
    // openFolder(), records nothing in the recent folders or under
    // "lastFolderPath" itself.
    void loadSessionEntry(const SessionWindow &entry);

Q_SIGNALS:
    void changed();
    // After changed(), for the writes of files(), selectedFile() and
    // selectedRuleset().
    void filesChanged();
    void selectedFileChanged();
    void selectedRulesetChanged();
    // After changed(), when folderUrl() is written.
    void folderUrlChanged();
    // Before changed(), when setCanvasTab() moves to another tab: for the
    // window's layout, which must give the tab its room before the canvas
    // fills it.
    void canvasTabChanging();
    // After changed(), when folders below the open folder were created,
    // renamed, moved or deleted (by an operation here or found by a reload),
    // for the views that draw folders from the disk. Also emitted when files
    // moved with them; files() has its own filesChanged().
    void foldersChanged();
    // After a file's edits were thrown away for good: it was reverted, or
    // it left files() (its folder closed, trashed, gone from disk). Undo
    // steps that target it can no longer apply and are to be dropped.
    void fileEditsDiscarded(const model::CSSFile *file);
    // After changed(), when isLoading() flips.
    void loadingChanged();
    // When loadProgress() moved on.
    void loadProgressChanged();
    // After the files of an open, or what a rescan found, were applied.
    void filesLoaded();
    // After changed(), when unreadableFiles() changed.
    void unreadableFilesChanged();

private:
    // The collaborators below carry out the workspace's jobs and write its
    // state through the private functions here.
    friend class FileOperations;
    friend class FolderRescan;
    friend class FolderWatch;

    void setFolderUrl(std::optional<QUrl> url);
    void setFolderMissing(bool missing);
    // Replaces the list; files that leave it have their pending auto-save
    // cancelled, so nothing is written to a path no longer open here, and
    // are announced by fileEditsDiscarded(), as are later reverts of the
    // files that join it.
    void setFiles(QList<model::CSSFilePtr> files);
    // Replaces the table, announcing it when it differs.
    void setUnreadableFiles(QHash<QString, platform::TextFile::ReadFailure> files);
    // Gives every unreadable file at oldPrefix or below the same relative
    // path under newPrefix (paths or folder paths ending in "/"); with an
    // empty newPrefix, drops them.
    void moveUnreadableFiles(const QString &oldPrefix, const QString &newPrefix);

    // The effects of a new selection: the saved session, the card
    // multi-selection, relaying the selected file's changes.
    void selectedFileDidChange();
    void selectedRulesetDidChange();

    // FilePaths::path() of the loaded file's URL, remembered per file until
    // its URL changes: a rescan asks it of every loaded file.
    QString filePath(const model::CSSFile &file) const;
    // Asks request with this window; nullopt also when no Alerts are
    // installed.
    std::optional<qsizetype> ask(platform::AlertRequest request) const;
    // Follows what the workspace needs of each loaded file besides its
    // changes: failed auto-saves, and a missing file becoming clean.
    void followFile(const model::CSSFilePtr &file);
    // On the next turn of the event loop, tells the user that an auto-save
    // of file wrote nothing, and why.
    void reportAutoSaveFailure(const model::CSSFilePtr &file, const QString &reason);

    QPointer<QObject> m_window; // not owned
    std::optional<QUrl> m_folderUrl;
    bool m_folderMissing = false;
    QList<model::CSSFilePtr> m_files;
    model::CSSFilePtr m_selectedFile;
    model::CSSRulesetPtr m_selectedRuleset;
    QSet<model::RulesetId> m_selectedRulesetIds;
    bool m_shouldShowNewRulesetSheet = false;
    bool m_shouldAddProperty = false;
    bool m_shouldFocusSearch = false;
    bool m_shouldFocusPropertyPanel = false;
    bool m_shouldDeleteRuleset = false;
    std::optional<model::DeclarationId> m_selectedVariablePropertyId;
    std::optional<model::RulesetId> m_selectedVariableRulesetId;
    bool m_shouldAddVariable = false;
    CanvasTab m_canvasTab = CanvasTab::Rulesets;
    // Per loaded file, its URL and the path filePath() made of it.
    mutable QHash<const model::CSSFile *, std::pair<QUrl, QString>> m_filePaths;
    // Per loaded file, the connections followFile() made.
    QHash<const model::CSSFile *, QList<QMetaObject::Connection>> m_fileConnections;
    std::optional<QUuid> m_pendingRenameFileId;
    std::optional<QString> m_pendingRenameFolderPath;
    // Forwards the selected file's changed() as the workspace's.
    QMetaObject::Connection m_selectedFileRelay;
    // Stylesheets found that could not be read; every rescan tries them again.
    QHash<QString, platform::TextFile::ReadFailure> m_unreadableFiles;
    // Bumped by every write of files(): a rescan that ran across one is
    // repeated.
    quint64 m_filesRevision = 0;

    // Declared in this order so that each is destroyed before what it
    // refers to.
    std::unique_ptr<FolderWatch> m_watch;             // owned
    std::unique_ptr<FolderRescan> m_rescan;           // owned
    std::unique_ptr<FileOperations> m_fileOperations; // owned
};

using WorkspacePtr = std::shared_ptr<Workspace>;

} // namespace velorin::workspace
