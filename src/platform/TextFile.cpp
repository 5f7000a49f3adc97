#include "TextFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

namespace velorin::platform {

namespace {

// The coarsest step in which a common file system records times (FAT).
constexpr qint64 timestampStepNs = 2'000'000'000;

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stampOf(const struct stat &status)
{
    FileStamp stamp;
    stamp.size = qint64(status.st_size);
    stamp.modified = nanoseconds(status.st_mtim);
    stamp.statusChanged = nanoseconds(status.st_ctim);
    stamp.device = quint64(status.st_dev);
    stamp.inode = quint64(status.st_ino);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    stamp.recent = std::max(stamp.modified, stamp.statusChanged) > nanoseconds(now) - timestampStepNs;
    return stamp;
}

QString systemMessage(int error)
{
    return qt_error_string(error);
}

// Qt's message for a temporary file that could not be made beside path is
// often only "not writable"; the system knows why.
QString openFailure(const QString &path, const QString &qtMessage)
{
    const QByteArray native = QFile::encodeName(path);
    if (::access(native.constData(), W_OK) != 0 && errno != ENOENT)
        return systemMessage(errno);
    const QByteArray directory = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(directory.constData(), W_OK) != 0)
        return systemMessage(errno);
    return qtMessage;
}

// Writes all of bytes to descriptor; nullopt, or the errno of the failure.
std::optional<int> writeAll(int descriptor, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write that takes nothing without an error would loop for ever;
        // the only reason for it is a device with no room left.
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= written;
    }
    return std::nullopt;
}

QMutex beforeReplaceHookMutex;
std::function<void(const QString &path)> beforeReplaceHook;

void runBeforeReplaceHook(const QString &path)
{
    std::function<void(const QString &)> hook;
    {
        QMutexLocker lock(&beforeReplaceHookMutex);
        hook = beforeReplaceHook;
    }
    if (hook)
        hook(path);
}

// Whether the file at path is still the version replacing expects. Only a
// regular file or nothing can be told apart; anything else, or a path that
// cannot be examined, is left to the rename, which then fails with the
// system's reason.
bool isExpectedVersion(const QString &path, const TextFile::ExpectedVersion &replacing)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno != ENOENT || !replacing.stamp;
    if (!S_ISREG(status.st_mode))
        return true;
    return replacing.stamp && stampOf(status).sameVersion(*replacing.stamp);
}

TextFile::WriteResult writeReplacing(const QString &path, QByteArrayView bytes,
                                     const std::optional<TextFile::ExpectedVersion> &replacing)
{
    TextFile::WriteResult result;
    // Unbuffered, and written through the descriptor: QSaveFile's own
    // buffered write loses the error of its last flush, and then renames a
    // cut-short file over the target (a full disk reads as success).
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.error = openFailure(path, out.errorString());
        return result;
    }
    const int descriptor = out.handle();
    std::optional<int> failure = writeAll(descriptor, bytes);
    // Some file systems report a lack of room only when the data reaches
    // the disk. A file system that cannot sync at all is no failure.
    if (!failure && ::fsync(descriptor) != 0 && errno != EINVAL && errno != ENOTSUP)
        failure = errno;
    struct stat status
    {
    };
    if (!failure && ::fstat(descriptor, &status) != 0)
        failure = errno;
    if (failure) {
        out.cancelWriting();
        result.error = systemMessage(*failure);
        return result;
    }
    // Writing a large file takes long enough for another program to save
    // the same file meanwhile: looked at as late as can be, so that what it
    // wrote is not replaced unseen.
    if (replacing) {
        runBeforeReplaceHook(path);
        if (!isExpectedVersion(path, *replacing)) {
            out.cancelWriting();
            result.changedMeanwhile = true;
            result.error = QCoreApplication::translate("velorin::platform::TextFile",
                                                       "Another application changed the file while it was being "
                                                       "saved; that version was kept.");
            return result;
        }
    }
    // The file written keeps its inode through the rename, which sets its
    // status-change time: a second descriptor on it reads the stamp after
    // the rename, and still this version's even if another program replaces
    // the file at once.
    const int written = ::dup(descriptor);
    if (!out.commit()) {
        if (written >= 0)
            ::close(written);
        result.error = out.errorString();
        return result;
    }
    struct stat renamed = status;
    if (written >= 0) {
        if (::fstat(written, &renamed) != 0)
            renamed = status;
        ::close(written);
    }
    result.stamp = stampOf(renamed);
    return result;
}

} // namespace

bool FileStamp::sameVersion(const FileStamp &other) const
{
    return size == other.size && modified == other.modified && statusChanged == other.statusChanged
        && device == other.device && inode == other.inode;
}

namespace TextFile {

ReadResult readText(const QString &path)
{
    ReadResult result;
    // Opening a pipe or a device would block or never end.
    const QFileInfo info(path);
    if (!info.isFile()) {
        result.failure = info.exists() || info.isSymLink() ? ReadFailure::NotRegularFile : ReadFailure::NotFound;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // Gone since it was looked at, or refused.
        result.failure = QFileInfo::exists(path) ? ReadFailure::CannotRead : ReadFailure::NotFound;
        return result;
    }
    struct stat status
    {
    };
    if (::fstat(file.handle(), &status) != 0)
        return result;
    Contents contents;
    contents.stamp = stampOf(status);

    // The bytes are dropped once decoded. Reusing one buffer per thread from
    // file to file spares the page faults of fresh memory, which threads
    // growing their heaps at once pay dearly for in a folder scan; a large
    // file gets a buffer of its own, so no thread keeps much memory after.
    constexpr qint64 reusedBufferLimit = 4 * 1024 * 1024;
    thread_local QByteArray reusedBuffer;
    QByteArray ownBuffer;
    const qint64 size = status.st_size;
    QByteArray &buffer = size < reusedBufferLimit ? reusedBuffer : ownBuffer;
    // One byte more than the size, so the end of the file is seen at once.
    if (buffer.size() < size + 1)
        buffer.resize(size + 1);
    qint64 total = 0;
    for (;;) {
        if (total == buffer.size())
            buffer.resize(buffer.size() * 2);
        const qint64 count = file.read(buffer.data() + total, buffer.size() - total);
        if (count < 0)
            return result;
        if (count == 0)
            break;
        total += count;
    }
    QByteArrayView bytes(buffer.constData(), total);
    // Strict: no replacement characters for bad bytes, no encoded surrogates.
    // A NUL is no part of any stylesheet: loading it would turn binary data
    // or UTF-16 into rules, and a save would write them over the original.
    if (!bytes.isValidUtf8() || bytes.contains('\0')) {
        result.failure = ReadFailure::NotText;
        return result;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    contents.text = QString::fromUtf8(bytes);
    result.contents = std::move(contents);
    return result;
}

std::optional<Contents> read(const QString &path)
{
    return readText(path).contents;
}

std::optional<FileStamp> stamp(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return stampOf(status);
}

WriteResult writeAtomically(const QString &path, QByteArrayView bytes)
{
    return writeReplacing(path, bytes, std::nullopt);
}

WriteResult writeAtomically(const QString &path, QByteArrayView bytes, const ExpectedVersion &replacing)
{
    return writeReplacing(path, bytes, replacing);
}

void setBeforeReplaceHook(std::function<void(const QString &path)> hook)
{
    QMutexLocker lock(&beforeReplaceHookMutex);
    beforeReplaceHook = std::move(hook);
}

} // namespace TextFile

} // namespace velorin::platform
