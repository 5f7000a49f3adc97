#include "SidebarNode.h"

#include "workspace/FilePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace velorin::sidebar {

namespace FilePaths = workspace::FilePaths;

SidebarNode SidebarNode::folder(QUrl url, std::vector<SidebarNode> children)
{
    SidebarNode node;
    node.m_kind = Kind::Folder;
    node.m_id = QStringLiteral("F:") + FilePaths::path(url);
    node.m_url = std::move(url);
    node.m_children = std::move(children);
    return node;
}

SidebarNode SidebarNode::file(model::CSSFilePtr file)
{
    SidebarNode node;
    node.m_kind = Kind::File;
    node.m_url = file->url();
    node.m_id = QStringLiteral("C:") + FilePaths::path(node.m_url);
    node.m_file = std::move(file);
    return node;
}

SidebarNode SidebarNode::unreadable(QUrl url, platform::TextFile::ReadFailure failure)
{
    SidebarNode node;
    node.m_kind = Kind::Unreadable;
    node.m_id = QStringLiteral("U:") + FilePaths::path(url);
    node.m_url = std::move(url);
    node.m_failure = failure;
    return node;
}

QString SidebarNode::name() const
{
    if (m_file)
        return m_file->name();
    return FilePaths::lastComponent(FilePaths::path(m_url));
}

namespace {

// The primary sort key of a name: compatibility-decomposed (so full-width
// and ligature forms read as their plain letters), accents dropped, case
// folded.
QString sortKey(const QString &name)
{
    const QString decomposed = name.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        if (ch.category() != QChar::Mark_NonSpacing)
            key.append(ch.toCaseFolded());
    }
    return key;
}

// Compares two sort keys character by character, except that runs of
// digits compare by their value ("file2" < "file10"; "07" == "7").
int compareKeys(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype aEnd = i;
            while (aEnd < a.size() && a[aEnd].isDigit())
                ++aEnd;
            qsizetype bEnd = j;
            while (bEnd < b.size() && b[bEnd].isDigit())
                ++bEnd;
            while (i < aEnd - 1 && a[i].digitValue() == 0)
                ++i;
            while (j < bEnd - 1 && b[j].digitValue() == 0)
                ++j;
            if (aEnd - i != bEnd - j)
                return aEnd - i < bEnd - j ? -1 : 1;
            for (; i < aEnd; ++i, ++j) {
                if (a[i].digitValue() != b[j].digitValue())
                    return a[i].digitValue() < b[j].digitValue() ? -1 : 1;
            }
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    const qsizetype aLeft = a.size() - i;
    const qsizetype bLeft = b.size() - j;
    return aLeft == bLeft ? 0 : aLeft < bLeft ? -1 : 1;
}

class TreeBuilder
{
public:
    TreeBuilder(const QList<model::CSSFilePtr> &files,
                const QHash<QString, platform::TextFile::ReadFailure> &unreadable)
    {
        m_filesByPath.reserve(files.size());
        for (const model::CSSFilePtr &file : files)
            m_filesByPath.insert(FilePaths::standardized(FilePaths::path(file->url())), file);
        m_unreadableByPath.reserve(unreadable.size());
        for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it)
            m_unreadableByPath.insert(FilePaths::standardized(it.key()), it.value());
    }

    // Adds to the top level nodes of root the loaded files that the walk
    // did not meet (files gone from disk, kept for their unsaved edits),
    // each where its path puts it, with the folders on the way that are
    // gone too.
    void addUnlisted(std::vector<SidebarNode> &nodes, const QString &root)
    {
        const QString prefix = FilePaths::standardized(root) + u'/';
        for (auto it = m_filesByPath.cbegin(); it != m_filesByPath.cend(); ++it) {
            if (m_listed.contains(it.key()) || !it.key().startsWith(prefix))
                continue;
            QStringList folders = it.key().sliced(prefix.size()).split(u'/', Qt::SkipEmptyParts);
            if (folders.isEmpty())
                continue;
            folders.removeLast(); // the file's own name
            insert(nodes, root, folders, it.value());
        }
    }

    std::vector<SidebarNode> children(const QString &directory)
    {
        const QDir dir(directory);
        // Without QDir::Hidden, names starting with "." are left out.
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        std::vector<SidebarNode> nodes;
        for (const QFileInfo &entry : entries) {
            if (entry.isHidden())
                continue;
            // A link is never followed, so a link to a parent cannot loop.
            if (entry.isDir() && !entry.isSymLink()) {
                const QString path = entry.filePath();
                nodes.push_back(SidebarNode::folder(QUrl::fromLocalFile(path), children(path)));
                continue;
            }
            if (!FilePaths::hasStylesheetExtension(entry.fileName()))
                continue;
            const QString path = FilePaths::standardized(entry.filePath());
            const auto found = m_filesByPath.constFind(path);
            if (found != m_filesByPath.cend()) {
                nodes.push_back(SidebarNode::file(*found));
                m_listed.insert(path);
            } else if (const auto failure = m_unreadableByPath.constFind(path); failure != m_unreadableByPath.cend()) {
                nodes.push_back(SidebarNode::unreadable(QUrl::fromLocalFile(entry.filePath()), *failure));
            }
        }
        arrange(nodes);
        return nodes;
    }

private:
    // Folders first, then files, each in name order.
    static void arrange(std::vector<SidebarNode> &nodes)
    {
        std::vector<SidebarNode> folders;
        std::vector<SidebarNode> files;
        for (SidebarNode &node : nodes)
            (node.isFolder() ? folders : files).push_back(std::move(node));
        sortByName(folders,
                   [](const SidebarNode &node) { return FilePaths::lastComponent(FilePaths::path(node.url())); });
        sortByName(files, [](const SidebarNode &node) { return node.name(); });
        folders.reserve(folders.size() + files.size());
        std::move(files.begin(), files.end(), std::back_inserter(folders));
        nodes = std::move(folders);
    }

    // Puts file into level, the entries of the folder at levelPath, inside
    // the chain of folders named by folders, making those that are missing.
    static void insert(std::vector<SidebarNode> &level, const QString &levelPath, QStringList folders,
                       const model::CSSFilePtr &file)
    {
        if (folders.isEmpty()) {
            level.push_back(SidebarNode::file(file));
            arrange(level);
            return;
        }
        const QString path = levelPath + u'/' + folders.takeFirst();
        const QString standardPath = FilePaths::standardized(path);
        auto found = std::find_if(level.begin(), level.end(), [&standardPath](const SidebarNode &node) {
            return node.isFolder() && FilePaths::standardized(FilePaths::path(node.url())) == standardPath;
        });
        if (found == level.end()) {
            std::vector<SidebarNode> children;
            insert(children, path, folders, file);
            level.push_back(SidebarNode::folder(QUrl::fromLocalFile(path), std::move(children)));
            arrange(level);
            return;
        }
        const QUrl url = found->url();
        std::vector<SidebarNode> children = found->takeChildren();
        insert(children, FilePaths::path(url), folders, file);
        *found = SidebarNode::folder(url, std::move(children));
    }

    // The order file managers show: letters without regard to case, width
    // or accents, runs of digits by value.
    template<typename NameOf>
    static void sortByName(std::vector<SidebarNode> &nodes, NameOf &&nameOf)
    {
        if (nodes.size() < 2)
            return;
        struct Keyed
        {
            QString name;
            QString key;
            SidebarNode *node;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(nodes.size());
        for (SidebarNode &node : nodes) {
            QString name = nameOf(node);
            QString key = sortKey(name);
            keyed.push_back({std::move(name), std::move(key), &node});
        }
        std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
            const int order = compareKeys(a.key, b.key);
            // Names equal but for case or accents ("A.css", "a.css") still
            // get one fixed order.
            return order != 0 ? order < 0 : FilePaths::compare(a.name, b.name) < 0;
        });
        std::vector<SidebarNode> sorted;
        sorted.reserve(nodes.size());
        for (const Keyed &entry : keyed)
            sorted.push_back(std::move(*entry.node));
        nodes = std::move(sorted);
    }

    QHash<QString, model::CSSFilePtr> m_filesByPath;                    // by standardized path
    QHash<QString, platform::TextFile::ReadFailure> m_unreadableByPath; // by standardized path
    QSet<QString> m_listed;                                             // the paths the walk met
};

} // namespace

std::vector<SidebarNode> buildSidebarTree(const QUrl &root, const QList<model::CSSFilePtr> &files,
                                          const QHash<QString, platform::TextFile::ReadFailure> &unreadable)
{
    TreeBuilder builder(files, unreadable);
    const QString rootPath = FilePaths::path(root);
    std::vector<SidebarNode> nodes = builder.children(rootPath);
    builder.addUnlisted(nodes, rootPath);
    return nodes;
}

} // namespace velorin::sidebar
