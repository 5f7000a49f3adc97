#pragma once

#include "model/CSSFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
// link to one), cannot be read, or is not valid UTF-8. A leading byte-order
// mark is dropped.
std::optional<QString> readUtf8(const QString &path);

// Reads and parses every path in parallel and builds one file per readable
// stylesheet, in the order of paths; unreadable ones are left out. Blocks
// until all are done. Main thread only.
QList<model::CSSFilePtr> load(const QStringList &paths);

} // namespace FolderScanner

} // namespace velorin::workspace
