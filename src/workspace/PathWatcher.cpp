/*
 * Spreads watches over as many QFileSystemWatcher instances as needed, since adding many paths to
 * one grows costly, and forwards their signals as its own. m_instanceOf remembers which instance
 * took each path, so that removing or looking up a path goes straight to it. An entry there can
 * outlive the watch, which the system drops when a path is deleted, so whether something is
 * watched is answered from the instances' own lists.
 */
#include "PathWatcher.h"

#include <QFileSystemWatcher>
#include <QSet>

namespace velorin::workspace {

namespace {

// Paths per instance: adding n paths to one costs about n * n / 2 string
// comparisons, a few milliseconds at this size.
constexpr qsizetype pathsPerInstance = 1024;

// Counts live watches, so room comes back when paths are removed or dropped by the system.
qsizetype watchedCount(const QFileSystemWatcher &watcher)
{
    return watcher.directories().size() + watcher.files().size();
}

bool watches(const QFileSystemWatcher &watcher, const QString &path)
{
    return watcher.directories().contains(path) || watcher.files().contains(path);
}

} // namespace

PathWatcher::PathWatcher(QObject *parent)
    : QObject(parent)
{
}

QFileSystemWatcher *PathWatcher::instanceWithRoom()
{
    for (QFileSystemWatcher *instance : m_instances) {
        if (watchedCount(*instance) < pathsPerInstance)
            return instance;
    }
    auto *instance = new QFileSystemWatcher(this);
    connect(instance, &QFileSystemWatcher::directoryChanged, this, &PathWatcher::directoryChanged);
    connect(instance, &QFileSystemWatcher::fileChanged, this, &PathWatcher::fileChanged);
    m_instances.push_back(instance);
    return instance;
}

QStringList PathWatcher::addPaths(const QStringList &paths)
{
    QStringList failed;
    qsizetype next = 0;
    while (next < paths.size()) {
        // For 2500 new paths and no instances yet, the passes take 1024, 1024 and 452 paths, each
        // full instance leading to a new one.
        QFileSystemWatcher *const instance = instanceWithRoom();
        QStringList batch;
        qsizetype room = pathsPerInstance - watchedCount(*instance);
        // The instance returned has room for at least one path, so each pass moves next forward
        // and the outer loop ends even when paths are refused.
        for (; next < paths.size() && room > 0; ++next) {
            const QString &path = paths.at(next);
            if (path.isEmpty())
                continue;
            // A path given before goes back to its instance, unless that
            // still watches it.
            if (QFileSystemWatcher *owner = m_instanceOf.value(path)) {
                // The check comes first because QFileSystemWatcher::addPath() returns false for a
                // path it already watches, which would be reported here as a failure.
                if (!watches(*owner, path) && !owner->addPath(path))
                    failed.append(path);
                continue;
            }
            batch.append(path);
            --room;
        }
        if (batch.isEmpty())
            continue;
        const QStringList refused = instance->addPaths(batch);
        const QSet<QString> refusedSet(refused.cbegin(), refused.cend());
        // Refused paths get no owner, so a later call treats them as new.
        for (const QString &path : std::as_const(batch)) {
            if (!refusedSet.contains(path))
                m_instanceOf.insert(path, instance);
        }
        failed.append(refused);
    }
    return failed;
}

bool PathWatcher::addPath(const QString &path)
{
    // True also for a path that was watched already.
    return addPaths({path}).isEmpty();
}

void PathWatcher::removePaths(const QStringList &paths)
{
    QHash<QFileSystemWatcher *, QStringList> byInstance;
    for (const QString &path : paths) {
        // Taking the entry forgets the owner even if the system has dropped the watch; paths never
        // added are passed over.
        if (QFileSystemWatcher *owner = m_instanceOf.take(path))
            byInstance[owner].append(path);
    }
    for (auto it = byInstance.cbegin(); it != byInstance.cend(); ++it)
        it.key()->removePaths(it.value());
}

void PathWatcher::removePath(const QString &path)
{
    removePaths({path});
}

bool PathWatcher::isWatchingDirectory(const QString &path) const
{
    const QFileSystemWatcher *owner = m_instanceOf.value(path);
    // A known owner is not enough, as the folder may have been deleted since; its live list
    // decides.
    return owner && owner->directories().contains(path);
}

QStringList PathWatcher::directories() const
{
    QStringList all;
    for (const QFileSystemWatcher *instance : m_instances)
        all.append(instance->directories());
    return all;
}

QStringList PathWatcher::files() const
{
    QStringList all;
    for (const QFileSystemWatcher *instance : m_instances)
        all.append(instance->files());
    return all;
}

} // namespace velorin::workspace
