/*
 * Keeps a tree of items that mirrors the workspace's folder and offers it as an item model with
 * one column. Workspace signals only ask for an update; one posted call then builds a fresh set of
 * nodes and either resets the tree or edits the rows to match, so rows that stay keep their items.
 * Parents own their children, while model indexes and two hashes, by file and by folder path, hold
 * plain pointers to them. An item therefore has to be registered when it is made and unregistered
 * before it is destroyed. Between updates, a file's own change signal refreshes its row, and drops
 * become workspace moves posted for later.
 */
#include "SidebarModel.h"

#include "platform/MainQueue.h"
#include "workspace/FilePaths.h"
#include "workspace/Workspace.h"

#include <QMimeData>
#include <QSet>

#include <algorithm>

namespace velorin::sidebar {

namespace FilePaths = workspace::FilePaths;
using model::CSSFilePtr;

// The hidden root is an Item too, but it is never registered in the hashes and is represented by
// an invalid index.
struct SidebarModel::Item
{
    SidebarNode::Kind kind = SidebarNode::Kind::Folder;
    QString id;
    QUrl url; // folders and unreadable files; a file row reads its file's URL
    CSSFilePtr file;
    platform::TextFile::ReadFailure failure = platform::TextFile::ReadFailure::CannotRead; // unreadable rows
    FileStatistics statistics;
    // The model revision at which statistics was taken; fileChanged compares it to decide whether
    // to count again.
    quint64 statisticsRevision = 0;
    // Kept per item, so that dropping an old row of a moved file leaves the new row's connection
    // in place.
    QMetaObject::Connection fileConnection;
    Item *parent = nullptr;
    // Position in parent->children. Indexes are built from it, so it has to be renumbered after
    // every insertion or removal before the views are told that the change is done.
    int row = 0;
    // Held by pointer so that an item keeps its address when the vector grows or shifts; indexes
    // and the hashes rely on that.
    std::vector<std::unique_ptr<Item>> children;
};

SidebarModel::SidebarModel(workspace::Workspace *workspace, QObject *parent)
    : QAbstractItemModel(parent)
    , m_workspace(workspace)
    , m_root(std::make_unique<Item>())
{
    if (workspace) {
        // The reset flag is set even when an update is already waiting, so that update turns into
        // a full reset instead of matching the old folder's rows to the new one's.
        connect(workspace, &workspace::Workspace::folderUrlChanged, this, [this] {
            m_resetPending = true;
            scheduleUpdate();
        });
        connect(workspace, &workspace::Workspace::filesChanged, this, &SidebarModel::scheduleUpdate);
        connect(workspace, &workspace::Workspace::foldersChanged, this, &SidebarModel::scheduleUpdate);
        connect(workspace, &workspace::Workspace::unreadableFilesChanged, this, &SidebarModel::scheduleUpdate);
    }
    // Filled without the begin and end calls, since no view can be attached while the constructor
    // runs.
    std::vector<SidebarNode> nodes = buildTree();
    m_root->children.reserve(nodes.size());
    int row = 0;
    for (SidebarNode &node : nodes)
        m_root->children.push_back(makeItem(std::move(node), m_root.get(), row++));
}

SidebarModel::~SidebarModel()
{
    // The QObject base cuts its connections only after this class's members are destroyed. Cutting
    // them here means fileChanged cannot run on a hash or items that are already gone.
    for (Item *item : std::as_const(m_itemsByFile))
        disconnect(item->fileConnection);
}

// Structure

void SidebarModel::scheduleUpdate()
{
    // Several signals in a row, say for folders and then files, lead to a single update.
    if (m_updatePending)
        return;
    m_updatePending = true;
    platform::postToMain(this, [this] { applyPendingUpdate(); });
}

// Updates at once instead of waiting for the posted call. The flag is set because
// applyPendingUpdate returns without it; a call posted earlier then finds it cleared and does
// nothing.
void SidebarModel::refresh()
{
    m_updatePending = true;
    applyPendingUpdate();
}

void SidebarModel::applyPendingUpdate()
{
    if (!m_updatePending)
        return;
    // Cleared before the work starts, so a signal that arrives during the update posts another one
    // instead of being lost.
    m_updatePending = false;
    m_updating = true;
    if (m_resetPending) {
        m_resetPending = false;
        resetTree();
    } else {
        syncChildren(m_root.get(), {}, buildTree());
    }
    // Back to false before refreshed() goes out, so its receivers already see the update as
    // finished.
    m_updating = false;
    Q_EMIT refreshed();
}

std::vector<SidebarNode> SidebarModel::buildTree() const
{
    // With no workspace or no open folder the result is empty, and the update then removes every
    // row.
    if (!m_workspace || !m_workspace->folderUrl())
        return {};
    return buildSidebarTree(*m_workspace->folderUrl(), m_workspace->files(), m_workspace->unreadableFiles());
}

// The connections and both hashes go before the items do, since they refer to them. All of it lies
// between the begin and end calls, which tell the views to drop their indexes.
void SidebarModel::resetTree()
{
    beginResetModel();
    for (Item *item : std::as_const(m_itemsByFile))
        disconnect(item->fileConnection);
    m_itemsByFile.clear();
    m_foldersByPath.clear();
    m_root->children.clear();
    std::vector<SidebarNode> nodes = buildTree();
    m_root->children.reserve(nodes.size());
    int row = 0;
    for (SidebarNode &node : nodes)
        m_root->children.push_back(makeItem(std::move(node), m_root.get(), row++));
    endResetModel();
}

// Builds the item with its whole subtree, children first, and registers each one. The caller has
// to place it at position row of parent's children, inside a begin and end pair if views may be
// attached.
std::unique_ptr<SidebarModel::Item> SidebarModel::makeItem(SidebarNode node, Item *parent, int row)
{
    auto item = std::make_unique<Item>();
    item->kind = node.kind();
    item->id = node.id();
    item->url = node.url();
    item->file = node.cssFile();
    item->failure = node.failure();
    item->parent = parent;
    item->row = row;
    if (item->kind == SidebarNode::Kind::Folder) {
        std::vector<SidebarNode> children = node.takeChildren();
        item->children.reserve(children.size());
        int childRow = 0;
        for (SidebarNode &child : children)
            item->children.push_back(makeItem(std::move(child), item.get(), childRow++));
    }
    registerItem(item.get());
    return item;
}

// Inserting replaces an earlier entry for the same key, so when a file has moved, its entry points
// to the new row even while the old row still exists. Unreadable rows are in neither hash and have
// no connection.
void SidebarModel::registerItem(Item *item)
{
    if (item->kind == SidebarNode::Kind::Folder) {
        m_foldersByPath.insert(FilePaths::path(item->url), item);
        return;
    }
    if (item->kind == SidebarNode::Kind::Unreadable)
        return;
    item->statistics = FileStatistics::of(*item->file);
    item->statisticsRevision = model::modelRevision();
    const model::CSSFile *file = item->file.get();
    // The slot gets the file, not the item, and looks the item up when the signal comes, so it
    // reaches whichever row stands for the file at that time.
    item->fileConnection = connect(file, &model::CSSFile::changed, this, [this, file] { fileChanged(file); });
    m_itemsByFile.insert(file, item);
}

// Takes an item and its subtree out of the hashes and cuts their connections, but frees nothing;
// it has to run while the items still exist.
void SidebarModel::unregisterItem(Item *item)
{
    for (const std::unique_ptr<Item> &child : item->children)
        unregisterItem(child.get());
    if (item->kind == SidebarNode::Kind::Folder) {
        const auto found = m_foldersByPath.constFind(FilePaths::path(item->url));
        // Only an entry that still points to this item is erased. If folder "a" is synced before
        // "b" and something has moved from "b" to "a", the new row is already registered when the
        // old one leaves, and its entry must stay.
        if (found != m_foldersByPath.cend() && *found == item)
            m_foldersByPath.erase(found);
        return;
    }
    if (item->kind == SidebarNode::Kind::Unreadable)
        return;
    disconnect(item->fileConnection);
    // A file that moved may already have its new row.
    const auto found = m_itemsByFile.constFind(item->file.get());
    if (found != m_itemsByFile.cend() && *found == item)
        m_itemsByFile.erase(found);
}

// Turns the children into the new nodes with as few row changes as it can: first the removals,
// then one walk that inserts what is new and goes down into folders that stay. From a, b, d to a,
// c, d it removes b and inserts c, while a and d keep their items and with them their persistent
// indexes.
void SidebarModel::syncChildren(Item *parent, const QModelIndex &parentIndex, std::vector<SidebarNode> nodes)
{
    std::vector<std::unique_ptr<Item>> &children = parent->children;

    QHash<QString, qsizetype> newPositions;
    newPositions.reserve(qsizetype(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
        newPositions.insert(nodes[i].id(), qsizetype(i));

    // The rows that stay keep their relative order, since both lists are
    // sorted by the name the id ends in; should they not (a collation that
    // changed under us), every row is replaced.
    bool inOrder = true;
    qsizetype lastPosition = -1;
    for (const std::unique_ptr<Item> &child : children) {
        const qsizetype position = newPositions.value(child->id, -1);
        if (position < 0)
            continue;
        // Positions have to rise from row to row: a and b found at 1 and 0 are out of order. A row
        // whose kind has changed under the same id, such as a file that became unreadable, also
        // has all rows of this level replaced.
        if (position < lastPosition || nodes[size_t(position)].kind() != child->kind) {
            inOrder = false;
            break;
        }
        lastPosition = position;
    }

    // Removals, from the end, one range of adjacent rows at a time.
    int end = int(children.size());
    while (end > 0) {
        // With the order broken, every row counts as leaving, and the loop removes them as one
        // range.
        const auto leaving = [&](int row) { return !inOrder || !newPositions.contains(children[size_t(row)]->id); };
        if (!leaving(end - 1)) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && leaving(first - 1))
            --first;
        // Going from the end keeps the lower row numbers valid. If rows 1, 2 and 4 of five leave,
        // 4 is removed first, then 1 to 2. The last row given to beginRemoveRows is included in
        // the range.
        beginRemoveRows(parentIndex, first, end - 1);
        for (int row = first; row < end; ++row)
            unregisterItem(children[size_t(row)].get());
        children.erase(children.begin() + first, children.begin() + end);
        // Renumbered before endRemoveRows, because views may ask for parents and indexes as soon
        // as it is called. The same holds for insertions below.
        for (size_t row = size_t(first); row < children.size(); ++row)
            children[row]->row = int(row);
        endRemoveRows();
        end = first;
    }

    // Insertions and the rows that stay, front to back.
    size_t existing = 0;
    size_t next = 0;
    while (next < nodes.size()) {
        // After the removals each remaining child has a node, in the same order, so a mismatch
        // here can only mean that the node is new.
        if (existing < children.size() && children[existing]->id == nodes[next].id()) {
            Item *child = children[existing].get();
            if (child->kind == SidebarNode::Kind::Folder) {
                // The child's row is already right at this point, as rows before it have been
                // inserted and the rest renumbered, so the index made from it is valid.
                syncChildren(child, createIndex(child->row, 0, child), nodes[next].takeChildren());
            } else if (child->kind == SidebarNode::Kind::Unreadable) {
                if (child->failure != nodes[next].failure()) {
                    child->failure = nodes[next].failure();
                    const QModelIndex index = createIndex(child->row, 0, child);
                    Q_EMIT dataChanged(index, index);
                }
            } else if (child->file != nodes[next].cssFile()) {
                // Another object now stands at that path.
                unregisterItem(child);
                // The old file had to be unregistered first, since unregisterItem finds the hash
                // entry through child->file. registerItem then takes the counts of the new file
                // and connects to it.
                child->file = nodes[next].cssFile();
                registerItem(child);
                const QModelIndex index = createIndex(child->row, 0, child);
                Q_EMIT dataChanged(index, index);
            }
            ++existing;
            ++next;
            continue;
        }
        // Gathers new nodes up to the one that matches the next existing child. With children a, d
        // and nodes a, b, c, d the run is b and c: first is 1, count is 2, and d moves to row 3,
        // where both counters then stand.
        size_t runEnd = next + 1;
        while (runEnd < nodes.size() && !(existing < children.size() && children[existing]->id == nodes[runEnd].id())) {
            ++runEnd;
        }
        const int first = int(existing);
        const int count = int(runEnd - next);
        beginInsertRows(parentIndex, first, first + count - 1);
        std::vector<std::unique_ptr<Item>> inserted;
        inserted.reserve(size_t(count));
        // The nodes of the run are moved from and not read again. Each item gets the row it will
        // have after the insertion.
        for (size_t i = next; i < runEnd; ++i)
            inserted.push_back(makeItem(std::move(nodes[i]), parent, first + int(i - next)));
        children.insert(children.begin() + first, std::make_move_iterator(inserted.begin()),
                        std::make_move_iterator(inserted.end()));
        for (size_t row = size_t(first + count); row < children.size(); ++row)
            children[row]->row = int(row);
        endInsertRows();
        existing += size_t(count);
        next = runEnd;
    }
}

void SidebarModel::fileChanged(const model::CSSFile *file)
{
    Item *item = m_itemsByFile.value(file);
    if (!item)
        return;
    // changed() also comes for the dirty flag alone; the counts are walked
    // again only when the model was written since they were taken.
    const quint64 revision = model::modelRevision();
    if (item->statisticsRevision != revision) {
        item->statistics = FileStatistics::of(*item->file);
        item->statisticsRevision = revision;
    }
    const QModelIndex index = createIndex(item->row, 0, item);
    // Sent even when the counts were not taken again, because the signal may have been about a
    // flag such as unsaved or missing. Naming the roles lets views ignore the rest of the row.
    Q_EMIT dataChanged(
        index, index,
        {StatisticsRole, UnsavedRole, MissingRole, ChangedOnDiskRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

// Item model

SidebarModel::Item *SidebarModel::itemAt(const QModelIndex &index) const
{
    // An invalid index, or one from another model such as a proxy, gives null, so callers need
    // only one check. The pointer is good only while the row exists.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Item *>(index.internalPointer());
}

QModelIndex SidebarModel::indexOf(const Item *item) const
{
    // The root has no index of its own, so a top-level row's parent comes out as an invalid index,
    // as Qt expects.
    if (!item || item == m_root.get())
        return {};
    return createIndex(item->row, 0, const_cast<Item *>(item));
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const Item *parentItem = parent.isValid() ? itemAt(parent) : m_root.get();
    if (!parentItem || row >= int(parentItem->children.size()))
        return {};
    return createIndex(row, 0, parentItem->children[size_t(row)].get());
}

QModelIndex SidebarModel::parent(const QModelIndex &child) const
{
    const Item *item = itemAt(child);
    if (!item)
        return {};
    return indexOf(item->parent);
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only the first column has children.
    if (parent.column() > 0)
        return 0;
    const Item *item = parent.isValid() ? itemAt(parent) : m_root.get();
    return item ? int(item->children.size()) : 0;
}

int SidebarModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant SidebarModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return tr("Name");
    return QAbstractItemModel::headerData(section, orientation, role);
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    const Item *item = itemAt(index);
    if (!item)
        return {};
    const bool isFile = item->kind == SidebarNode::Kind::File;
    const bool isUnreadable = item->kind == SidebarNode::Kind::Unreadable;
    switch (role) {
    case Qt::DisplayRole:
        // A file row asks the file for its name each time, so it needs no copy that could grow
        // stale; the other kinds take the last part of their path.
        return isFile ? item->file->name() : FilePaths::lastComponent(FilePaths::path(item->url));
    case KindRole:
        return int(item->kind);
    case NodeIdRole:
        return item->id;
    case UrlRole:
        return isFile ? item->file->url() : item->url;
    case StatisticsRole:
        return isFile ? QVariant(item->statistics.text()) : QVariant();
    case UnsavedRole:
        return isFile && item->file->hasUnsavedChanges();
    case MissingRole:
        return isFile && item->file->isMissingOnDisk();
    case UnreadableReasonRole:
        // An empty string for the other kinds. The delegate tells an unreadable row by this text
        // not being empty, so the reason may never be empty for one.
        return isUnreadable ? unreadableReason(item->failure) : QString();
    case ChangedOnDiskRole:
        return isFile && item->file->isChangedOnDisk() ? tr("Changed on disk") : QString();
    case Qt::ToolTipRole:
        // A missing file is reported ahead of a changed one. Where neither applies the tooltip
        // stays empty, which lets the delegate show a name that is cut short.
        if (isFile && item->file->isMissingOnDisk())
            return tr("This file is no longer on disk. Save writes it again; Revert to Saved lets it go.");
        if (isFile && item->file->isChangedOnDisk())
            return changedOnDiskExplanation(*item->file);
        if (isUnreadable)
            return unreadableReason(item->failure);
        return {};
    case Qt::AccessibleDescriptionRole:
        if (isFile && item->file->isChangedOnDisk())
            return changedOnDiskExplanation(*item->file);
        if (isUnreadable)
            return unreadableReason(item->failure);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex &index) const
{
    const Item *item = itemAt(index);
    // The empty area below the rows accepts drops as well; dropTarget sends them to the
    // workspace's folder.
    if (!item)
        return Qt::ItemIsDropEnabled;
    // A drop on a file row goes to the folder that holds it. Folder rows
    // cannot be selected: the selection is the workspace's selected file.
    // Renaming is started by the controller, never by the view's triggers.
    // An unreadable file is greyed and cannot be selected, dragged or
    // renamed: there is nothing to open.
    if (item->kind == SidebarNode::Kind::Unreadable)
        return Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (item->kind == SidebarNode::Kind::File)
        flags |= Qt::ItemIsSelectable;
    return flags;
}

// Drag and drop

QStringList SidebarModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData *SidebarModel::mimeData(const QModelIndexList &indexes) const
{
    QList<QUrl> urls;
    for (const QModelIndex &index : indexes) {
        if (itemAt(index))
            urls.append(url(index));
    }
    // Returning null tells the view that there is nothing to drag. Otherwise the caller owns the
    // new object.
    if (urls.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

namespace {

// Takes null data as holding nothing. From a mixed drop only the local files are kept, so one file
// and one web address give a list of one.
QList<QUrl> localFileUrls(const QMimeData *data)
{
    QList<QUrl> urls;
    if (!data || !data->hasUrls())
        return urls;
    const QList<QUrl> all = data->urls();
    for (const QUrl &url : all) {
        if (url.isLocalFile())
            urls.append(url);
    }
    return urls;
}

} // namespace

// Climbs from the row to the nearest folder. A file at the top level reaches the root, and an
// invalid index has no item at all; both give the workspace's folder, or nothing when none is
// open.
std::optional<QUrl> SidebarModel::dropTarget(const QModelIndex &index) const
{
    const Item *item = itemAt(index);
    while (item && item->kind != SidebarNode::Kind::Folder)
        item = item->parent;
    if (item && item != m_root.get())
        return item->url;
    if (!m_workspace)
        return std::nullopt;
    return m_workspace->folderUrl();
}

// The row and column between which the drop falls are ignored, since the order of rows follows the
// names; only the parent counts.
bool SidebarModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &parent) const
{
    return dropTarget(parent) && !localFileUrls(data).isEmpty();
}

bool SidebarModel::dropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &parent)
{
    const std::optional<QUrl> target = dropTarget(parent);
    const QList<QUrl> urls = localFileUrls(data);
    if (!target || urls.isEmpty())
        return false;
    // Moved after the drop has been handled: the view is still inside its
    // drop event, and a move rebuilds rows.
    const QPointer<workspace::Workspace> workspace = m_workspace;
    platform::postToMain(this, [workspace, urls, target = *target] {
        for (const QUrl &url : urls) {
            if (!workspace)
                return;
            workspace->moveItem(url, target);
        }
    });
    // True means that the drop was taken on, not that the moves have succeeded.
    return true;
}

Qt::DropActions SidebarModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions SidebarModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

// A file with unsaved changes, or a folder holding one at any depth, can only be copied out. The
// lambda gets itself as its first argument because a lambda has no name by which to call itself.
Qt::DropActions SidebarModel::dragActions(const QModelIndex &index) const
{
    const auto holdsUnsavedChanges = [](const auto &self, const Item *item) -> bool {
        if (item->kind == SidebarNode::Kind::File)
            return item->file->hasUnsavedChanges();
        return std::any_of(item->children.cbegin(), item->children.cend(),
                           [&self](const std::unique_ptr<Item> &child) { return self(self, child.get()); });
    };
    const Item *item = itemAt(index);
    if (item && holdsUnsavedChanges(holdsUnsavedChanges, item))
        return Qt::CopyAction;
    return Qt::CopyAction | Qt::MoveAction;
}

// Lookups

bool SidebarModel::isFolder(const QModelIndex &index) const
{
    const Item *item = itemAt(index);
    return item && item->kind == SidebarNode::Kind::Folder;
}

CSSFilePtr SidebarModel::file(const QModelIndex &index) const
{
    const Item *item = itemAt(index);
    return item ? item->file : nullptr;
}

QUrl SidebarModel::url(const QModelIndex &index) const
{
    const Item *item = itemAt(index);
    if (!item)
        return {};
    // The same choice as for UrlRole: a file row follows its file's current URL, while the others
    // keep the one stored with the item.
    return item->kind == SidebarNode::Kind::File ? item->file->url() : item->url;
}

FileStatistics SidebarModel::statistics(const QModelIndex &index) const
{
    const Item *item = itemAt(index);
    return item ? item->statistics : FileStatistics();
}

QString SidebarModel::unreadableReason(platform::TextFile::ReadFailure failure)
{
    // There is no default case, so a compiler can point out a new failure value left unhandled.
    // Two of the values share the general text after the switch.
    switch (failure) {
    case platform::TextFile::ReadFailure::NotText:
        return tr("Not UTF-8 text");
    case platform::TextFile::ReadFailure::NotRegularFile:
        return tr("Not a regular file");
    case platform::TextFile::ReadFailure::NotFound:
    case platform::TextFile::ReadFailure::CannotRead:
        break;
    }
    return tr("Cannot be read");
}

QString SidebarModel::changedOnDiskExplanation(const model::CSSFile &file)
{
    // Two different situations: the new version on disk cannot be read, or it can and the user's
    // edits stand against it. In the first, %1 takes the short reason, for instance "Not UTF-8
    // text".
    if (const std::optional<platform::TextFile::ReadFailure> &failure = file.unreadableVersionOnDisk()) {
        return tr("Another application changed this file, and its new version cannot be read (%1). Shown is the "
                  "version read before; Save asks before it replaces the new one.")
            .arg(unreadableReason(*failure));
    }
    return tr("Another application changed this file. Your unsaved changes are kept; Save asks before it "
              "replaces the new version, and Revert to Saved reads it.");
}

QModelIndex SidebarModel::indexOfFile(const model::CSSFile *file) const
{
    // A file without a row gives a null item from the hash, which indexOf turns into an invalid
    // index.
    return indexOf(m_itemsByFile.value(file));
}

// The path must be spelled as FilePaths::path gives it for the folder's URL, since that is the key
// used in registerItem. An unknown path gives an invalid index.
QModelIndex SidebarModel::indexOfFolder(const QString &path) const
{
    return indexOf(m_foldersByPath.value(path));
}

} // namespace velorin::sidebar
