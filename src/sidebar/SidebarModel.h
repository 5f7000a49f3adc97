#pragma once

#include "FileStatistics.h"
#include "SidebarNode.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace velorin::workspace {
class Workspace;
}

namespace velorin::sidebar {

// The open folder of a workspace as a tree: folders from the disk, loaded
// stylesheets from the workspace (see buildSidebarTree()). One column.
//
// Stylesheets the workspace could not read are rows too, so that they do
// not vanish without a word: disabled (greyed, never selected, so never
// opened), with why in their tooltip, accessible description and
// UnreadableReasonRole. They have no file: nothing here can write them.
//
// The tree is persistent: it is read from the disk again only on structural
// events the workspace announces (the file list written, folders created,
// renamed, moved or deleted, a reload that found new or vanished folders),
// gathered into one update on the next turn of the event loop and applied
// as row removals and insertions, so the view keeps its expansion and
// selection on the rows that stay. A new open folder resets the model. An
// edit of a loaded file never reads the disk: the file's changed() updates
// that one row (counts and unsaved mark).
//
// Drops of local file URLs move the items into the folder dropped on (a
// file row stands for the folder that holds it, empty space for the open
// folder), one event-loop turn later, through Workspace::moveItem(). Rows
// drag as their file URLs, offering other applications a copy first (see
// dragActions()).
class SidebarModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // int, SidebarNode::Kind
        NodeIdRole,                  // QString, SidebarNode::id()
        UrlRole,                     // QUrl, the item's current location
        StatisticsRole,              // QString, file rows: "1 ruleset · 2 vars"
        UnsavedRole,                 // bool, file rows: unsaved changes
        MissingRole,                 // bool, file rows: gone from disk, kept for its edits
        UnreadableReasonRole,        // QString, unreadable rows: why ("Not UTF-8 text"); else empty
        // QString, file rows whose version on disk, written by another
        // program, was not read, because it cannot be or because the file
        // keeps unsaved edits (CSSFile::isChangedOnDisk()): the short mark
        // ("Changed on disk"); else empty.
        ChangedOnDiskRole,
    };

    // workspace is not owned; the model shows nothing once it is gone.
    explicit SidebarModel(workspace::Workspace *workspace, QObject *parent = nullptr);
    ~SidebarModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The one column's title, "Name" (the tree shows no header, but a
    // screen reader lists it).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    // True when data holds at least one local file URL (and a folder is
    // open); the moves themselves happen on the next turn of the event loop,
    // each refused or failing on its own, silently.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    // What a drag of the row may do where it is dropped: copy, and move as
    // well unless the row's file, or a file in the row's folder, has unsaved
    // changes (a file manager moving it would take the file from under its
    // edits). Copy is the action to propose.
    Qt::DropActions dragActions(const QModelIndex &index) const;

    bool isFolder(const QModelIndex &index) const;
    // The file of a file row; null for a folder or unreadable row or an
    // invalid index.
    model::CSSFilePtr file(const QModelIndex &index) const;
    // The location of the row's folder or file.
    QUrl url(const QModelIndex &index) const;
    FileStatistics statistics(const QModelIndex &index) const;

    QModelIndex indexOfFile(const model::CSSFile *file) const;
    // What an unreadable row shows for failure.
    static QString unreadableReason(platform::TextFile::ReadFailure failure);
    // The tooltip of a file row whose version on disk, written by another
    // program, was not read (CSSFile::isChangedOnDisk()).
    static QString changedOnDiskExplanation(const model::CSSFile &file);
    // The row of the folder whose path (FilePaths::path of its URL) is path.
    QModelIndex indexOfFolder(const QString &path) const;

    // The folder a drop on index goes to: the folder of a folder row, the
    // folder holding a file or unreadable row, the open folder for the
    // invalid index.
    std::optional<QUrl> dropTarget(const QModelIndex &index) const;

    // Applies a pending update now; tests and benchmarks call it instead of
    // waiting for the event loop.
    void refresh();
    // True while an update removes and inserts rows: a selection the view
    // loses then is not the user's doing.
    bool isUpdating() const { return m_updating; }

Q_SIGNALS:
    // After every update of the tree, once the rows are in place.
    void refreshed();

private:
    struct Item;

    void scheduleUpdate();
    void applyPendingUpdate();
    void resetTree();
    std::vector<SidebarNode> buildTree() const;
    void syncChildren(Item *parent, const QModelIndex &parentIndex, std::vector<SidebarNode> nodes);
    std::unique_ptr<Item> makeItem(SidebarNode node, Item *parent, int row);
    void registerItem(Item *item);
    void unregisterItem(Item *item);
    void fileChanged(const model::CSSFile *file);

    Item *itemAt(const QModelIndex &index) const;
    QModelIndex indexOf(const Item *item) const;

    QPointer<workspace::Workspace> m_workspace; // not owned
    std::unique_ptr<Item> m_root;
    QHash<const model::CSSFile *, Item *> m_itemsByFile;
    QHash<QString, Item *> m_foldersByPath;
    bool m_updatePending = false;
    bool m_resetPending = false;
    bool m_updating = false;
};

} // namespace velorin::sidebar
