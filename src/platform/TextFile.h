#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velorin::platform {

// What tells one version of a file on disk from another without reading it:
// its size, its modification and status-change times (nanoseconds since the
// epoch) and which file it is (device and inode, so a file replaced by
// another of the same size and times still differs).
struct FileStamp
{
    qint64 size = 0;
    qint64 modified = 0;
    qint64 statusChanged = 0;
    quint64 device = 0;
    quint64 inode = 0;
    // The file had changed so shortly before the stamp was taken that a
    // later write could leave the same size and times (file systems count
    // time in steps of up to two seconds): equal stamps then prove nothing,
    // and only the text can tell.
    bool recent = false;

    // Size, times and identity equal; recent is not compared.
    bool sameVersion(const FileStamp &other) const;
};

// Reading and writing whole text files as UTF-8, with the stamp of the
// version read or written.
namespace TextFile {

struct Contents
{
    QString text;
    FileStamp stamp; // taken before the bytes were read
};

// Why a file could not be read as text.
enum class ReadFailure {
    NotFound,       // nothing at the path
    NotRegularFile, // a folder, pipe, socket or device, or a link to none
    CannotRead,     // opening or reading failed (permissions, I/O)
    NotText,        // not valid UTF-8, or holds a NUL byte: binary data, or
                    // text in another encoding (Latin-1, UTF-16)
};

struct ReadResult
{
    std::optional<Contents> contents;
    ReadFailure failure = ReadFailure::CannotRead; // when contents is empty
};

// The whole file as text, or why not. A file counts as text when it is
// valid UTF-8 and holds no NUL byte (UTF-16 of plain ASCII is valid UTF-8,
// one NUL in every two bytes). A leading byte-order mark is dropped. Safe on
// any thread.
ReadResult readText(const QString &path);

// readText() without the reason.
std::optional<Contents> read(const QString &path);

// The stamp of the regular file at path (links followed); nullopt when
// there is none, or nothing that can be examined.
std::optional<FileStamp> stamp(const QString &path);

struct WriteResult
{
    // The file system's message when the write failed; then the file at
    // path is exactly as it was.
    std::optional<QString> error;
    FileStamp stamp; // of the version written, on success
};

// Writes bytes to path atomically: into a temporary file beside it, which
// is flushed and synced (every failure, a full disk included, is caught
// before anything replaces the target) and then renamed over path.
WriteResult writeAtomically(const QString &path, QByteArrayView bytes);

} // namespace TextFile

} // namespace velorin::platform
