#pragma once

#include "model/CSSFile.h"
#include "platform/TextFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <vector>

namespace velorin::sidebar {

// One entry of the sidebar's tree: a folder below the open folder, with its
// own entries; a stylesheet the workspace has loaded (the very CSSFile
// object the workspace holds, not a copy); or a stylesheet the workspace
// could not read, which has no CSSFile. A plain value; the open folder
// itself has no node, its entries are the tree's top level.
class SidebarNode
{
public:
    enum class Kind { Folder, File, Unreadable };

    // url is the folder as the directory listing gave it; children are
    // already in display order.
    static SidebarNode folder(QUrl url, std::vector<SidebarNode> children);
    static SidebarNode file(model::CSSFilePtr file);
    static SidebarNode unreadable(QUrl url, platform::TextFile::ReadFailure failure);

    Kind kind() const { return m_kind; }
    bool isFolder() const { return m_kind == Kind::Folder; }

    // "F:" and the folder's path, "C:" and the path of the file's URL, or
    // "U:" and the unreadable file's path, taken when the node was made:
    // rows are keyed by it.
    const QString &id() const { return m_id; }

    // The folder's URL, or the file's URL when the node was made.
    const QUrl &url() const { return m_url; }
    // The last component of the path, or the loaded file's name.
    QString name() const;
    // The file of a file node; null for the other kinds.
    const model::CSSFilePtr &cssFile() const { return m_file; }
    // Why an unreadable file's node could not be read.
    platform::TextFile::ReadFailure failure() const { return m_failure; }

    const std::vector<SidebarNode> &children() const { return m_children; }
    std::vector<SidebarNode> takeChildren() { return std::move(m_children); }

private:
    SidebarNode() = default;

    Kind m_kind = Kind::Folder;
    QString m_id;
    QUrl m_url;
    model::CSSFilePtr m_file;
    platform::TextFile::ReadFailure m_failure = platform::TextFile::ReadFailure::CannotRead;
    std::vector<SidebarNode> m_children;
};

// The entries of root from a fresh listing of the disk: every folder that
// is not hidden, at any depth, and every stylesheet (extension "css" in any
// case) for which files holds a loaded object, matched by standardized path,
// or unreadable holds a reason (keyed by path, as
// Workspace::unreadableFiles()); a loaded file wins over an unreadable entry.
// A loaded file below root that the listing does not find (gone from disk,
// kept for its unsaved edits) is added where its path puts it, inside
// folders made up for those of its path that are gone as well.
// In every directory the folders come first, then the files, each sorted by
// name the way file managers sort (letters without regard to case, width or
// accents, runs of digits by value; names equal under that rule by code
// point, so the order never changes between calls). Hidden
// entries are skipped; a symbolic link is never followed into, so a link
// loop cannot recurse; a directory that cannot be listed has no entries.
// Reads the disk synchronously; never fails.
std::vector<SidebarNode> buildSidebarTree(const QUrl &root, const QList<model::CSSFilePtr> &files,
                                          const QHash<QString, platform::TextFile::ReadFailure> &unreadable = {});

} // namespace velorin::sidebar
