/*
 * Mounts a size-limited tmpfs on a temporary folder and makes it full or read-only on request. The
 * constructor either completes the mount or leaves a skip reason, and fill(), makeReadOnly() and
 * the destructor act only when the mount was made. Mounts are kept out of the shared table only if
 * isolateMounts() has succeeded before they are made.
 */
#include "ScratchMount.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace velorin::test {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

ScratchMount::ScratchMount(qint64 sizeInBytes)
{
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder to mount on");
        return;
    }
    if (::geteuid() != 0) {
        m_skipReason = QStringLiteral("mounting a file system to fill or make read-only needs root");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(sizeInBytes) + ",mode=0755";
    if (::mount("velorin-test", native(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_skipReason =
            QStringLiteral("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Set last, so after an early return the destructor has nothing to unmount.
    m_mounted = true;
}

ScratchMount::~ScratchMount()
{
    // Runs before m_dir is destroyed, so the mount is already detached when the temporary folder
    // is removed.
    if (m_mounted)
        ::umount2(native(path()).constData(), MNT_DETACH);
}

bool ScratchMount::fill(qint64 room)
{
    if (!m_mounted)
        return false;
    // Hidden, so a folder scan does not list it.
    const QByteArray fillPath = native(filePath(QStringLiteral(".fill")));
    const int descriptor = ::open(fillPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    const QByteArray block(64 * 1024, 'x');
    qint64 size = 0;
    bool full = false;
    while (!full) {
        const ssize_t written = ::write(descriptor, block.constData(), size_t(block.size()));
        if (written > 0) {
            size += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // A write near the limit may be partial and is counted; the next one then fails with
            // ENOSPC. Another error ends the loop with full still false, so fill() reports
            // failure.
            full = written < 0 && errno == ENOSPC;
            break;
        }
    }
    // Room is made by cutting the file's end: with 65536 bytes written and a room of 4096, it
    // shrinks to 61440. A room larger than the file empties it.
    const bool done = full && (room <= 0 || ::ftruncate(descriptor, qMax<qint64>(0, size - room)) == 0);
    ::close(descriptor);
    return done;
}

bool ScratchMount::makeReadOnly()
{
    // A remount replaces the mount's flags, so the nosuid and nodev of the first mount are given
    // again to keep them.
    return m_mounted
        && ::mount(nullptr, native(path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
        == 0;
}

void ScratchMount::isolateMounts()
{
    if (::geteuid() != 0)
        return;
    // A mount table of one's own is the calling thread's only.
    if (QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 1)
        return;
    // Must succeed before the call below, which would otherwise change how mounts spread in the
    // table shared with the rest of the system.
    if (::unshare(CLONE_NEWNS) != 0)
        return;
    // Mounts made from now on stay out of the shared table.
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

} // namespace velorin::test
