#pragma once

#include <QString>
#include <QTemporaryDir>

namespace velorin::test {

// A small file system of its own for one test, to fail writes the way real
// disks do (full, read-only). A tmpfs mounted on a temporary folder; only
// root may mount, so elsewhere the test is skipped:
//
//     ScratchMount disk(64 * 1024);
//     if (!disk.isMounted())
//         QSKIP(qPrintable(disk.skipReason()));
//
// The destructor unmounts lazily (detached at once, gone when no longer
// busy), so neither a failed check nor a file left open can make it hang.
// Call isolateMounts() at the start of the test program where possible: the
// mounts then live in the program's own mount table and vanish with it even
// when it crashes.
class ScratchMount
{
public:
    explicit ScratchMount(qint64 sizeInBytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    // The mount point.
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

    // Fills the file system with a file of its own until at most room bytes
    // are left (file systems count in pages, so a little less may be).
    bool fill(qint64 room = 0);
    // Mounts it again read-only: every write fails, for root as well.
    bool makeReadOnly();

    // Gives this program a mount table of its own, when it still runs on one
    // thread (a thread made earlier would keep the shared table). Harmless
    // when not possible.
    static void isolateMounts();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_skipReason;
};

} // namespace velorin::test
