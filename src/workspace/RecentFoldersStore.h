#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace velorin::platform {
class UserDefaults;
}

namespace velorin::workspace {

// The folders the user opened most recently, newest first, for the Open
// Recent menu; one list for the whole process.
//
// The list is read once from the user defaults key "recentFolderPaths" (an
// array of folder paths) when the store is created, keeping only the paths
// that still name a folder; the pruned list is not written back, and a
// longer stored list is kept whole, until the next record() or clear()
// rewrites the key. changed() is emitted once per write of folders(), after
// it is stored and before the key is written.
class RecentFoldersStore : public QObject
{
    Q_OBJECT

public:
    // The application's store over UserDefaults::standard(), created on first
    // use and kept until the process ends.
    static RecentFoldersStore &shared();

    // A separate store over defaults, which must outlive it. The application
    // uses shared(); this exists for tests.
    explicit RecentFoldersStore(platform::UserDefaults &defaults, QObject *parent = nullptr);

    // Newest first. Each is a standardized folder URL, except the ones read
    // at creation, which are as stored.
    const QList<QUrl> &folders() const { return m_folders; }

    // Puts folder, standardized (no "." or ".." components or doubled
    // separators; links not followed), at the front, removing any entry that
    // standardizes to the same path, and keeps the first ten.
    void record(const QUrl &folder);
    // Drops the entries that standardize to folder's path and stores the
    // rest; does nothing when none does.
    void remove(const QUrl &folder);
    // Empties the list; an empty array is stored.
    void clear();

    // The menu title of folder: its name, then " — " and the name of the
    // folder that holds it ("css — site"); the name alone when nothing holds
    // it.
    static QString displayLabel(const QUrl &folder);

Q_SIGNALS:
    void changed();

private:
    void setFolders(QList<QUrl> folders);
    void persist();

    platform::UserDefaults &m_defaults; // not owned
    QList<QUrl> m_folders;
};

} // namespace velorin::workspace
