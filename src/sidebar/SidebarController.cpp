/*
 * Mediates between the tree view, its model and the workspace. A selection made in the view is
 * written to the workspace, and the workspace's selection is written back to the view under a flag
 * that stops the second from setting off the first. Inline renames run in a persistent editor that
 * beginRename() opens and commitRename() or cancelRename() closes; a second flag mutes the
 * delegate's end signals while a field closes. Work that finds the model updating is skipped and
 * taken up again when the model reports its refresh.
 */
#include "SidebarController.h"

#include "SidebarDelegate.h"
#include "SidebarModel.h"
#include "SidebarTreeView.h"

#include "platform/Alerts.h"
#include "workspace/RevertPrompt.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>

#include <memory>

namespace velorin::sidebar {

using model::CSSFilePtr;

namespace {

// The length of name without its last extension (the last "." and what
// follows), in UTF-16 units; a leading dot starts no extension.
qsizetype baseNameLength(const QString &name)
{
    // lastIndexOf() gives -1 without a dot and 0 for a leading one, and both keep the whole name:
    // "main.min.css" gives 8, ".css" gives 4.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : name.size();
}

} // namespace

SidebarController::SidebarController(workspace::Workspace *workspace, SidebarModel *model, SidebarTreeView *view,
                                     SidebarDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_model(model)
    , m_view(view)
    , m_delegate(delegate)
{
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SidebarController::viewSelectionChanged);
    connect(m_view, &SidebarTreeView::renameRequested, this, &SidebarController::beginRename);
    // Expanding a folder can bring the row of a waiting rename request into view, so the requests
    // are tried again.
    connect(m_view, &QTreeView::expanded, this, &SidebarController::takePendingRenames);
    // Closing a field that holds the focus makes the focus leave it; that is
    // the end already under way, not a second one.
    connect(m_delegate, &SidebarDelegate::renameCommitted, this,
            [this](const QPersistentModelIndex &index, const QString &text) {
                if (!m_closingField)
                    commitRename(index, text);
            });
    connect(m_delegate, &SidebarDelegate::renameCancelled, this, [this](const QPersistentModelIndex &index) {
        if (!m_closingField)
            cancelRename(index);
    });
    connect(m_model, &SidebarModel::refreshed, this, [this] {
        showWorkspaceSelection();
        takePendingRenames();
    });
    if (workspace) {
        connect(workspace, &workspace::Workspace::selectedFileChanged, this,
                &SidebarController::showWorkspaceSelection);
        // The rename requests have no signal of their own; reading two
        // optionals per change is cheap.
        connect(workspace, &workspace::Workspace::changed, this, &SidebarController::takePendingRenames);
    }
    // The connections report later changes only, so a selection or request that already exists is
    // picked up here.
    showWorkspaceSelection();
    takePendingRenames();
}

// Selection

void SidebarController::viewSelectionChanged()
{
    // Rows leaving during a model update take the selection with them; the
    // workspace's selection is put back once the rows are in place.
    if (m_showingWorkspaceSelection || m_model->isUpdating() || !m_workspace)
        return;
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    CSSFilePtr file = selected.isEmpty() ? nullptr : m_model->file(selected.first());
    // Only files of the workspace can be selected.
    if (file && !m_workspace->files().contains(file))
        file = nullptr;
    // The local guard stays readable even if a handler run by the first call destroys the
    // workspace or this controller.
    const QPointer<workspace::Workspace> workspace = m_workspace;
    workspace->setSelectedFile(std::move(file));
    if (workspace)
        workspace->setSelectedRuleset(nullptr);
}

void SidebarController::showWorkspaceSelection()
{
    if (!m_workspace || m_model->isUpdating())
        return;
    const QModelIndex index = m_model->indexOfFile(m_workspace->selectedFile().get());
    QItemSelectionModel *selection = m_view->selectionModel();
    // The row is already the only one selected; leaving it alone keeps the current row and the
    // scroll position.
    if (index.isValid() && selection->isSelected(index) && selection->selectedRows().size() == 1)
        return;
    // The selection model signals during the calls below. Without the flag viewSelectionChanged()
    // would write the selection back and clear the workspace's selected ruleset.
    m_showingWorkspaceSelection = true;
    if (index.isValid()) {
        // Making a row current scrolls to it, and scrolling to a row expands
        // the folders above it; only the user expands folders, so a row in a
        // collapsed folder is selected without becoming current.
        if (m_view->isShown(index)) {
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_view->scrollTo(index);
        } else {
            selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    } else {
        // No file is selected, or it has no row: the view shows no selection, and the flag keeps
        // the workspace's own selection as it is.
        selection->clearSelection();
    }
    m_showingWorkspaceSelection = false;
}

// Renaming

void SidebarController::takePendingRenames()
{
    if (!m_workspace || m_model->isUpdating())
        return;
    const QPointer<workspace::Workspace> workspace = m_workspace;
    if (const std::optional<QUuid> id = workspace->pendingRenameFileId()) {
        for (const CSSFilePtr &file : workspace->files()) {
            if (file->id() != *id)
                continue;
            const QModelIndex index = m_model->indexOfFile(file.get());
            // A row that is not shown leaves its request standing; a later refresh, folder
            // expansion or workspace change tries again.
            if (m_view->isShown(index)) {
                // Cleared before the field opens, so that a nested call of this method finds no
                // request and does not start the same rename twice.
                workspace->setPendingRenameFileId(std::nullopt);
                beginRename(index);
            }
            break;
        }
    }
    // Starting the file's rename can run handlers, so the workspace is tested again before the
    // folder request is read.
    if (!workspace)
        return;
    if (const std::optional<QString> path = workspace->pendingRenameFolderPath()) {
        const QModelIndex index = m_model->indexOfFolder(*path);
        if (m_view->isShown(index)) {
            workspace->setPendingRenameFolderPath(std::nullopt);
            beginRename(index);
        }
    }
}

void SidebarController::beginRename(const QModelIndex &index)
{
    // Only folders and loaded files: a file that could not be read has no
    // model to rename it with.
    if (!index.isValid() || (!m_model->isFolder(index) && !m_model->file(index)))
        return;
    // A persistent index follows its row if rows are inserted or moved while editors close and
    // open.
    const QPersistentModelIndex row(index);
    if (m_view->isPersistentEditorOpen(row)) {
        // The old field is closed so that the rename starts afresh, and the flag keeps its loss of
        // focus from being taken for a commit.
        const QScopedValueRollback closing(m_closingField, true);
        m_view->closePersistentEditor(row);
    }
    m_view->openPersistentEditor(row);
    // The view returns a row's persistent editor as its index widget. If that is no line edit,
    // there is nothing to fill or focus.
    auto *field = qobject_cast<QLineEdit *>(m_view->indexWidget(row));
    if (!field)
        return;
    const QString name = row.data().toString();
    field->setText(name);
    if (m_view->isShown(row))
        m_view->scrollTo(row);
    field->setFocus(Qt::OtherFocusReason);
    // The arguments are a start and a length: a file "theme.css" gets the 5 units of "theme"
    // selected, a folder of that name all 9.
    field->setSelection(0, int(m_model->isFolder(row) ? name.size() : baseNameLength(name)));
}

bool SidebarController::isRenaming(const QModelIndex &index) const
{
    return index.isValid() && m_view->isPersistentEditorOpen(index);
}

void SidebarController::commitRename(const QModelIndex &index, const QString &text)
{
    if (!index.isValid())
        return;
    // These are read before the field closes, so the workspace calls below work from copies and no
    // longer need the row.
    const bool isFolder = m_model->isFolder(index);
    const CSSFilePtr file = m_model->file(index);
    const QUrl url = m_model->url(index);
    closeField(index);
    // Tested after closing, so the field goes away even when there is no workspace to rename with.
    if (!m_workspace)
        return;
    if (isFolder)
        m_workspace->renameFolder(url, text);
    else
        m_workspace->renameFile(file, text);
}

void SidebarController::cancelRename(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    closeField(index);
}

void SidebarController::closeField(const QModelIndex &index)
{
    // The rollback restores the earlier value instead of plain false, so a close nested in another
    // leaves the flag set for the outer one.
    const QScopedValueRollback closing(m_closingField, true);
    // Asked before closing, because the field cannot answer afterwards. If the focus had already
    // gone elsewhere, it is left there.
    const bool hadFocus = m_view->indexWidget(index) && m_view->indexWidget(index)->hasFocus();
    m_view->closePersistentEditor(index);
    if (hadFocus)
        m_view->setFocus(Qt::OtherFocusReason);
}

// Context menus

QMenu *SidebarController::contextMenu(const QModelIndex &index, QWidget *parent)
{
    if (!index.isValid() || !m_workspace)
        return nullptr;
    auto *menu = new QMenu(parent);
    // The tree can change while the menu is open, so the actions hold a persistent index, a
    // guarded workspace pointer or a weak file, and test them when triggered.
    const QPersistentModelIndex row(index);
    const QPointer<workspace::Workspace> workspace = m_workspace;
    const auto renameRow = [this, row] {
        if (row.isValid())
            beginRename(row);
    };

    if (m_model->isFolder(index)) {
        // The URL is a copy, so these actions keep naming the same folder if its row goes away;
        // renaming needs the row itself.
        const QUrl folder = m_model->url(index);
        connect(menu->addAction(tr("New CSS File Here")), &QAction::triggered, this, [workspace, folder] {
            if (workspace)
                workspace->createNewFile(folder);
        });
        connect(menu->addAction(tr("New Folder Here")), &QAction::triggered, this, [workspace, folder] {
            if (workspace)
                workspace->createNewFolder(folder);
        });
        menu->addSeparator();
        connect(menu->addAction(tr("Rename…")), &QAction::triggered, this, renameRow);
        connect(menu->addAction(tr("Show in File Manager")), &QAction::triggered, this, [workspace, folder] {
            if (workspace)
                workspace->showFolderInFileManager(folder);
        });
        menu->addSeparator();
        connect(menu->addAction(tr("Delete…")), &QAction::triggered, this, [workspace, folder] {
            if (workspace)
                workspace->deleteFolder(folder);
        });
        return menu;
    }

    const CSSFilePtr file = m_model->file(index);
    if (!file) {
        // A file that could not be read: nothing to duplicate, rename or
        // revert; the file manager can deal with it.
        const QUrl url = m_model->url(index);
        connect(menu->addAction(tr("Show in File Manager")), &QAction::triggered, this, [workspace, url] {
            if (workspace)
                workspace->showFolderInFileManager(url);
        });
        return menu;
    }
    // Held weakly, so that an open menu does not keep a file alive.
    const std::weak_ptr<model::CSSFile> weakFile = file;
    connect(menu->addAction(tr("Duplicate")), &QAction::triggered, this, [workspace, weakFile] {
        if (const CSSFilePtr file = weakFile.lock(); file && workspace)
            workspace->duplicateFile(file);
    });
    connect(menu->addAction(tr("Rename…")), &QAction::triggered, this, renameRow);
    connect(menu->addAction(tr("Show in File Manager")), &QAction::triggered, this, [workspace, weakFile] {
        if (const CSSFilePtr file = weakFile.lock(); file && workspace)
            workspace->showInFileManager(file);
    });
    menu->addSeparator();
    QAction *revert = menu->addAction(tr("Revert to Saved…"));
    // Decided once, as the menu is built; edits made while it is open do not change the entry.
    revert->setEnabled(file->hasUnsavedChanges());
    connect(revert, &QAction::triggered, this, [this, weakFile] {
        if (const CSSFilePtr file = weakFile.lock())
            confirmRevert(file);
    });
    menu->addSeparator();
    connect(menu->addAction(tr("Delete…")), &QAction::triggered, this, [workspace, weakFile] {
        if (const CSSFilePtr file = weakFile.lock(); file && workspace)
            workspace->deleteFile(file);
    });
    return menu;
}

void SidebarController::confirmRevert(const CSSFilePtr &file)
{
    QWidget *window = QApplication::activeWindow();
    if (!window && m_view->window()->isVisible())
        window = m_view->window();
    // The qualified name selects the free function; unqualified, it would find this method.
    if (file && window && m_workspace)
        workspace::confirmRevert(*m_workspace, file, window);
}

} // namespace velorin::sidebar
