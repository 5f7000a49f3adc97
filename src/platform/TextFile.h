#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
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
    // The file system's message when the write failed, or why nothing was
    // replaced; then the file at path is exactly as it was.
    std::optional<QString> error;
    // With error: the file at path was not the expected version any more
    // when the text was ready to replace it (another program wrote it
    // meanwhile), so nothing replaced it.
    bool changedMeanwhile = false;
    FileStamp stamp; // of the version written, on success
};

// The version of the file a write may replace: the regular file with this
// stamp (compared by FileStamp::sameVersion()), or, when stamp is empty, no
// file at all.
struct ExpectedVersion
{
    std::optional<FileStamp> stamp;
};

// Writes bytes to path atomically: into a temporary file beside it, which
// is flushed and synced (every failure, a full disk included, is caught
// before anything replaces the target) and then renamed over path.
WriteResult writeAtomically(const QString &path, QByteArrayView bytes);

// The same, replacing only the expected version: the file at path is
// looked at again once the text is on disk, just before the rename, and
// when it is another version by then, the temporary file is removed and
// the result says changedMeanwhile. Something that is no regular file
// (a folder) is left to the rename, which fails on it.
WriteResult writeAtomically(const QString &path, QByteArrayView bytes, const ExpectedVersion &replacing);

// For tests: hook runs on the writing thread in every writeAtomically()
// given an expected version, once the text is synced and before the file
// at path is looked at again, so that a test can write there as another
// program would at that moment. An empty hook removes it. Set it while no
// write runs.
void setBeforeReplaceHook(std::function<void(const QString &path)> hook);

} // namespace TextFile

} // namespace velorin::platform
