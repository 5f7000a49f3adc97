#pragma once

#include "ScanWaiting.h"
#include "FolderFixture.h"

#include "platform/UserDefaults.h"
#include "sidebar/SidebarModel.h"
#include "sidebar/SidebarNode.h"
#include "workspace/Workspace.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Helpers for the sidebar tests: folders on disk opened in a workspace, and
// trees written as indented lines.
namespace velorin::test {

// The tree as lines, two spaces of indent per level, folders ending in "/".
inline void appendLines(const std::vector<sidebar::SidebarNode> &nodes, int depth, QStringList &lines)
{
    for (const sidebar::SidebarNode &node : nodes) {
        const QString indent(depth * 2, u' ');
        if (node.isFolder()) {
            lines.append(indent + node.url().fileName() + u'/');
            appendLines(node.children(), depth + 1, lines);
        } else if (node.kind() == sidebar::SidebarNode::Kind::Unreadable) {
            lines.append(indent + node.name() + QStringLiteral(" (unreadable)"));
        } else {
            lines.append(indent + node.cssFile()->name());
        }
    }
}

inline QStringList treeLines(const std::vector<sidebar::SidebarNode> &nodes)
{
    QStringList lines;
    appendLines(nodes, 0, lines);
    return lines;
}

// The model's rows in the same form.
inline void appendModelLines(const QAbstractItemModel &model, const QModelIndex &parent, int depth, QStringList &lines)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const int kind = index.data(sidebar::SidebarModel::KindRole).toInt();
        const QString suffix = kind == int(sidebar::SidebarNode::Kind::Folder) ? QStringLiteral("/")
            : kind == int(sidebar::SidebarNode::Kind::Unreadable)              ? QStringLiteral(" (unreadable)")
                                                                               : QString();
        lines.append(QString(depth * 2, u' ') + index.data().toString() + suffix);
        appendModelLines(model, index, depth + 1, lines);
    }
}

inline QStringList modelLines(const QAbstractItemModel &model)
{
    QStringList lines;
    appendModelLines(model, {}, 0, lines);
    return lines;
}

// The row at a path of display names ("a/b/x.css"), or invalid.
inline QModelIndex rowAt(const QAbstractItemModel &model, const QString &path)
{
    QModelIndex parent;
    const QStringList names = path.split(u'/');
    for (const QString &name : names) {
        QModelIndex found;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            if (index.data().toString() == name) {
                found = index;
                break;
            }
        }
        if (!found.isValid())
            return {};
        parent = found;
    }
    return parent;
}

// A temporary folder opened in a fresh workspace. The user defaults must
// point at a temporary file already (see TemporarySettings).
struct OpenedFolder
{
    QTemporaryDir dir;
    std::shared_ptr<workspace::Workspace> workspace = std::make_shared<workspace::Workspace>();

    QString root() const { return dir.path(); }
    QString path(const QString &relative) const { return dir.filePath(relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(dir.filePath(relative)); }

    // Writes files (relative path, text) and folders (ending in "/"), then
    // opens the folder.
    bool open(const QList<std::pair<QString, QByteArray>> &entries)
    {
        for (const auto &[relative, bytes] : entries) {
            const QString target = dir.filePath(relative);
            if (relative.endsWith(u'/') ? !QDir().mkpath(target) : !writeFile(target, bytes))
                return false;
        }
        workspace->openFolder(QUrl::fromLocalFile(dir.path()));
        return velorin::test::waitForScans(*workspace);
    }

    model::CSSFilePtr file(const QString &relative) const { return fileAt(*workspace, root(), relative); }
};

} // namespace velorin::test
