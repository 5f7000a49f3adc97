/*
 * Keeps a bounded list of folder URLs in memory and mirrors it to the user defaults as plain
 * paths. record() and remove() edit a copy of the list and pass it to setFolders(), which stores
 * it and emits changed(); persist() then writes out whatever m_folders holds, so it has to run
 * after setFolders(). The constructor fills the list directly, so creating a store neither emits
 * nor writes.
 */
#include "RecentFoldersStore.h"

#include "FilePaths.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QStringList>

namespace velorin::workspace {

namespace {

constexpr qsizetype maxCount = 10;

QString defaultsKey()
{
    return QStringLiteral("recentFolderPaths");
}

} // namespace

RecentFoldersStore &RecentFoldersStore::shared()
{
    static RecentFoldersStore instance(platform::UserDefaults::standard());
    return instance;
}

RecentFoldersStore::RecentFoldersStore(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // A stored list with anything but texts in it reads as no list at all.
    const std::optional<QStringList> stored = m_defaults.stringList(defaultsKey());
    if (!stored)
        return;
    for (const QString &path : *stored) {
        // isDir() follows links, so a stored link to a folder is kept as well.
        if (QFileInfo(path).isDir())
            m_folders.append(QUrl::fromLocalFile(path));
    }
}

void RecentFoldersStore::record(const QUrl &folder)
{
    const QString path = FilePaths::standardized(FilePaths::path(folder));
    QList<QUrl> folders = m_folders;
    // Both sides are standardized because entries read at creation are as stored: "/work/./site"
    // has to give way to "/work/site".
    folders.removeIf([&path](const QUrl &entry) { return FilePaths::standardized(FilePaths::path(entry)) == path; });
    folders.prepend(QUrl::fromLocalFile(path));
    // With ten entries, a new folder makes eleven and the oldest is cut; one already listed was
    // removed first, so the count stays at ten.
    if (folders.size() > maxCount)
        folders.resize(maxCount);
    setFolders(std::move(folders));
    persist();
}

void RecentFoldersStore::remove(const QUrl &folder)
{
    const QString path = FilePaths::standardized(FilePaths::path(folder));
    QList<QUrl> folders = m_folders;
    const qsizetype removed = folders.removeIf(
        [&path](const QUrl &entry) { return FilePaths::standardized(FilePaths::path(entry)) == path; });
    // Without a match, neither changed() nor a write of the defaults takes place.
    if (removed == 0)
        return;
    setFolders(std::move(folders));
    persist();
}

void RecentFoldersStore::clear()
{
    setFolders({});
    persist();
}

QString RecentFoldersStore::displayLabel(const QUrl &folder)
{
    const QString path = FilePaths::path(folder);
    const QString name = FilePaths::lastComponent(path);
    const QString parent = FilePaths::lastComponent(FilePaths::removingLastComponent(path));
    if (parent.isEmpty())
        return name;
    return name + QStringLiteral(" \u2014 ") + parent;
}

void RecentFoldersStore::setFolders(QList<QUrl> folders)
{
    m_folders = std::move(folders);
    Q_EMIT changed();
}

void RecentFoldersStore::persist()
{
    QStringList paths;
    paths.reserve(m_folders.size());
    for (const QUrl &folder : std::as_const(m_folders))
        paths.append(FilePaths::path(folder));
    m_defaults.setStringList(defaultsKey(), paths);
}

} // namespace velorin::workspace
