#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class QFileSystemWatcher;

namespace velorin::workspace {

// A QFileSystemWatcher spread over as few instances as keep each one small.
// An instance looks every path it is given up in its whole list, so one
// instance watching the 18,000 folders of a large tree would hold the main
// thread for a second while the watches are set up. Each instance costs
// the system one watching handle, so they are filled before another is
// made. Main thread only, like the watchers it holds.
class PathWatcher : public QObject
{
    Q_OBJECT

public:
    explicit PathWatcher(QObject *parent = nullptr);

    // Watches paths (folders or files), skipping those watched already;
    // returns those that cannot be watched (gone, or out of system watches).
    QStringList addPaths(const QStringList &paths);
    bool addPath(const QString &path);
    void removePaths(const QStringList &paths);
    void removePath(const QString &path);

    // Whether the folder at path is watched: the system drops the watch of a
    // folder that is deleted or moved away.
    bool isWatchingDirectory(const QString &path) const;
    QStringList directories() const;
    QStringList files() const;

Q_SIGNALS:
    void directoryChanged(const QString &path);
    void fileChanged(const QString &path);

private:
    // An instance with room for one more path, made when none has.
    QFileSystemWatcher *instanceWithRoom();

    std::vector<QFileSystemWatcher *> m_instances; // owned (children)
    // The instance each path was given to; it may have dropped it since.
    QHash<QString, QFileSystemWatcher *> m_instanceOf;
};

} // namespace velorin::workspace
