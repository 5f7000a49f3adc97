#pragma once

#include "model/CSSFile.h"
#include "model/CSSParseResult.h"
#include "platform/TextFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QThreadPool;

namespace velorin::workspace {

// What a walk of a folder finds. Paths are the root's path joined with the
// entry names, so the same folder gives the same texts on every walk.
struct FolderListing
{
    // The root first, then every directory below it, in walk order (a
    // folder's entries come right after the folder).
    QStringList directories;
    // Every other entry whose name ends in ".css" in any letter case, in walk
    // order. Nothing has been read yet: some may turn out unreadable.
    QStringList stylesheets;
};

// What a scan is to look at, taken on the main thread. The sets are copies
// (shared until the main thread changes its own), read by the scan only.
enum class ScanPriority { Awaited, Background };

struct ScanRequest
{
    QString root;
    // The directories to list again, one level deep; a folder found in one
    // of them that knownDirectories lacks is walked whole. Empty: walk the
    // whole tree from the root.
    QStringList directories;
    // The directories found by earlier scans.
    QSet<QString> knownDirectories;
    // The paths of the loaded files: these are not read.
    QSet<QString> loadedPaths;
    // Stylesheets that could not be read before, tried again wherever they are.
    QStringList retryPaths;
    // Whether somebody waits for the scan (a folder being opened), or it
    // may give way to the main thread (a rescan the disk asked for).
    ScanPriority priority = ScanPriority::Awaited;
};

// A stylesheet read and parsed by a scan.
struct ScannedStylesheet
{
    QString path;
    // The text is handed over encoded for keeping (kept), and cleared.
    platform::TextFile::Contents contents;
    model::CSSParseResult parsed;
    model::KeptText kept;
    // For a large file, the writer's text of it made ahead (see
    // CSSFile::prepareWrittenText()).
    std::shared_ptr<model::CSSFile::PreparedText> prepared;
    // For a large file, its custom properties read ahead (see
    // CSSFile::prepareVariables()).
    std::shared_ptr<model::CSSFile::PreparedVariables> variables;
};

// What a scan found, relative to its request.
struct ScanResult
{
    // False when the root is not a directory that can be read; then nothing
    // below is filled in.
    bool rootListed = false;
    // Directories not known before, in walk order (parents first).
    QStringList addedDirectories;
    // Known directories that are gone, and everything known below them.
    QStringList removedDirectories;
    // The existing directories whose entries were listed.
    QStringList listedDirectories;
    // Loaded paths that are no longer stylesheets on disk.
    QStringList vanishedPaths;
    // Loaded paths seen on disk in a listed directory.
    QStringList presentPaths;
    // Every stylesheet found that is not loaded and could be read, in the
    // order of the file list (FilePaths::sortByPath()).
    std::vector<ScannedStylesheet> stylesheets;
    // Stylesheets found that could not be read, with why; never one that
    // was gone by the time it was read.
    QList<std::pair<QString, platform::TextFile::ReadFailure>> unreadable;
};

// Finding, reading and parsing the stylesheets of a folder.
//
// The walk skips hidden entries (names beginning with a full stop) and does
// not enter hidden folders; it does not enter symbolic links to folders (so a
// link back up the tree cannot loop), and it goes on past folders it cannot
// read. Reading and parsing run on the global thread pool; the file objects
// are built on the calling thread, which must be the main thread.
namespace FolderScanner {

// nullopt when root is not a directory that can be read.
std::optional<FolderListing> list(const QString &root);

// The whole file as text, or nullopt when it is not a regular file (or a
// link to one), cannot be read, or is not text (see
// platform::TextFile::readText()). A leading byte-order mark is dropped.
std::optional<QString> readUtf8(const QString &path);

// Reads and parses every path in parallel and builds one file per readable
// stylesheet, in the order of paths; unreadable ones are left out. Blocks
// until all are done. Main thread only.
QList<model::CSSFilePtr> load(const QStringList &paths);

// Lists what request names, then reads and parses the new stylesheets in
// parallel on the global thread pool, calling progress(bytesRead,
// bytesToRead) from any thread as files are done. Blocks; meant to run off
// the main thread (it touches no model object but those it makes), on a
// thread of threadsFor(request.priority): at priority Background it lowers
// the calling thread's priority for good.
ScanResult scan(const ScanRequest &request, const std::function<void(qint64, qint64)> &progress = {});

// The threads to run scan() on. Those of an awaited scan (a folder being
// opened) never give way to the main thread, so no such scan is walked at a
// priority a rescan left behind; a background scan runs on
// platform::backgroundPool(). Neither is the global pool, over which a scan
// spreads its reading and which it waits for.
QThreadPool &threadsFor(ScanPriority priority);

// The file built from a scanned stylesheet. Main thread only.
model::CSSFilePtr makeFile(ScannedStylesheet &&stylesheet);

} // namespace FolderScanner

} // namespace velorin::workspace
