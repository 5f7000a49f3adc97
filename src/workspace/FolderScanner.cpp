#include "FolderScanner.h"

#include "FilePaths.h"
#include "model/CSSParser.h"
#include "platform/Memory.h"
#include "platform/Parallel.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace velorin::workspace::FolderScanner {

namespace {

QString joined(const QString &directory, const QString &name)
{
    if (directory.endsWith(u'/'))
        return directory + name;
    return directory + u'/' + name;
}

// path up to its last separator ("/" for an entry of "/").
QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return QStringLiteral("/");
    return path.first(slash);
}

// Whether path lies below one of directories.
bool isBelowAny(const QString &path, const QSet<QString> &directories)
{
    if (directories.isEmpty())
        return false;
    for (QString parent = parentOf(path); parent.size() > 1; parent = parentOf(parent)) {
        if (directories.contains(parent))
            return true;
    }
    return false;
}

// One stylesheet read and parsed, or why it could not be read.
struct ReadOutcome
{
    std::optional<ScannedStylesheet> stylesheet;
    platform::TextFile::ReadFailure failure = platform::TextFile::ReadFailure::CannotRead;
};

// From this size (UTF-16 units) a file's reading gives back the memory it
// freed.
constexpr qsizetype ReturnMemoryUnits = 1024 * 1024;

// Reads and parses one stylesheet, on any thread; at priority Background
// only on those of platform::backgroundPool().
ReadOutcome readAndParse(const QString &path, ScanPriority priority)
{
    if (priority == ScanPriority::Background)
        platform::giveWayToMainThread();
    platform::TextFile::ReadResult read = platform::TextFile::readText(path);
    if (!read.contents)
        return {std::nullopt, read.failure};
    ReadOutcome outcome;
    outcome.stylesheet = ScannedStylesheet{path, std::move(*read.contents), {}, {}, {}, {}};
    ScannedStylesheet &result = *outcome.stylesheet;
    result.parsed = model::CSSParser::parseFull(result.contents.text);
    // Kept (sharing the parse's UTF-8 text) and the decoded text freed here
    // rather than on the main thread, which would otherwise spend the
    // longest part of making a large file on it.
    result.kept = model::KeptText(result.contents.text, result.parsed.utf8);
    result.parsed.utf8 = QByteArray();
    result.contents.text = QString();
    result.prepared = model::CSSFile::prepareWrittenText(result.parsed.rulesets, result.parsed.headerComments,
                                                         result.parsed.trailerComments, result.kept);
    result.variables = model::CSSFile::prepareVariables(result.parsed.rulesets, result.kept);
    // Reading a large file freed several times its size in small blocks
    // (the decoded text's pieces, the parse's and the writer's scratch),
    // which the C library would keep: given back here, off the main thread.
    if (result.kept.size() >= ReturnMemoryUnits)
        platform::returnFreedMemory();
    return outcome;
}

} // namespace

std::optional<FolderListing> list(const QString &root)
{
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir() || !rootInfo.isReadable())
        return std::nullopt;

    FolderListing listing;
    listing.directories.append(root);

    // Depth first with one iterator per open folder, so that a folder's
    // entries follow the folder itself. Without QDir::Hidden the iterator
    // skips names beginning with a full stop; QDir::System keeps sockets,
    // pipes and broken links, which fail later at reading, as any unreadable
    // entry does.
    constexpr QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    struct Level
    {
        QString path;
        std::unique_ptr<QDirIterator> iterator;
    };
    std::vector<Level> stack;
    stack.push_back({root, std::make_unique<QDirIterator>(root, filters)});
    while (!stack.empty()) {
        Level &level = stack.back();
        if (!level.iterator->hasNext()) {
            stack.pop_back();
            continue;
        }
        level.iterator->next();
        const QFileInfo info = level.iterator->fileInfo();
        const QString path = joined(level.path, info.fileName());
        // isDir() follows links; a link to a folder is not entered.
        if (info.isDir() && !info.isSymLink()) {
            listing.directories.append(path);
            stack.push_back({path, std::make_unique<QDirIterator>(path, filters)});
        } else if (FilePaths::hasStylesheetExtension(info.fileName())) {
            listing.stylesheets.append(path);
        }
    }
    return listing;
}

std::optional<QString> readUtf8(const QString &path)
{
    std::optional<platform::TextFile::Contents> contents = platform::TextFile::read(path);
    if (!contents)
        return std::nullopt;
    return std::move(contents->text);
}

model::CSSFilePtr makeFile(ScannedStylesheet &&stylesheet)
{
    // CSSFile owns a timer, so it is built on the main thread.
    auto file = std::make_shared<model::CSSFile>(QUrl::fromLocalFile(stylesheet.path),
                                                 std::move(stylesheet.parsed.rulesets), std::move(stylesheet.kept));
    file->setDiskStamp(stylesheet.contents.stamp);
    file->setHeaderComments(std::move(stylesheet.parsed.headerComments));
    file->setTrailerComments(std::move(stylesheet.parsed.trailerComments));
    file->adoptWrittenText(std::move(stylesheet.prepared));
    file->adoptVariables(std::move(stylesheet.variables));
    return file;
}

QList<model::CSSFilePtr> load(const QStringList &paths)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    QList<ReadOutcome> parsed = QtConcurrent::blockingMapped<QList<ReadOutcome>>(
        paths, [](const QString &path) { return readAndParse(path, ScanPriority::Awaited); });

    QList<model::CSSFilePtr> files;
    files.reserve(parsed.size());
    for (ReadOutcome &outcome : parsed) {
        if (outcome.stylesheet)
            files.append(makeFile(std::move(*outcome.stylesheet)));
    }
    return files;
}

namespace {

// The stylesheets on disk in the listed directories and new subtrees, in
// the order found.
struct FoundStylesheets
{
    QStringList paths;
    QSet<QString> set;

    void add(const QString &path)
    {
        paths.append(path);
        set.insert(path);
    }
};

// The directories whose every stylesheet was seen (listed), and those gone.
struct ListedDirectories
{
    QSet<QString> listed;
    QSet<QString> gone;
};

// What is to be read, and its size in bytes.
struct PathsToRead
{
    QStringList paths;
    qint64 totalBytes = 0;
};

// Lists directory and everything below it into result and found.
void addSubtree(const ScanRequest &request, const QString &directory, ScanResult &result, FoundStylesheets &found)
{
    const std::optional<FolderListing> listing = list(directory);
    if (!listing)
        return;
    for (const QString &path : listing->directories) {
        if (!request.knownDirectories.contains(path))
            result.addedDirectories.append(path);
        result.listedDirectories.append(path);
    }
    for (const QString &path : listing->stylesheets)
        found.add(path);
}

// Walks the whole tree from the root: every known directory not seen is gone.
ListedDirectories listWholeTree(const ScanRequest &request, ScanResult &result, FoundStylesheets &found)
{
    ListedDirectories directories;
    addSubtree(request, request.root, result, found);
    directories.listed = QSet<QString>(result.listedDirectories.cbegin(), result.listedDirectories.cend());
    for (const QString &known : request.knownDirectories) {
        if (!directories.listed.contains(known))
            directories.gone.insert(known);
    }
    return directories;
}

// Lists one known directory's entries, one level deep, walking whole the
// folders in it that were not known; records the folders seen in it.
void listKnownDirectory(const ScanRequest &request, const QString &directory, ScanResult &result,
                        FoundStylesheets &found, ListedDirectories &directories, QSet<QString> &seenSubdirectories)
{
    constexpr QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    directories.listed.insert(directory);
    result.listedDirectories.append(directory);
    QDirIterator entries(directory, filters);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString path = joined(directory, entry.fileName());
        if (entry.isDir() && !entry.isSymLink()) {
            seenSubdirectories.insert(path);
            if (!request.knownDirectories.contains(path)) {
                addSubtree(request, path, result, found);
                for (const QString &below : std::as_const(result.listedDirectories))
                    directories.listed.insert(below);
            }
        } else if (FilePaths::hasStylesheetExtension(entry.fileName())) {
            found.add(path);
        }
    }
}

// Lists the requested directories again: known folders that left a listed
// one are gone, with all below them.
ListedDirectories listRequestedDirectories(const ScanRequest &request, ScanResult &result, FoundStylesheets &found)
{
    ListedDirectories directories;
    QSet<QString> requested;
    QSet<QString> seenSubdirectories;
    for (const QString &directory : request.directories) {
        if (requested.contains(directory))
            continue;
        requested.insert(directory);
        const QFileInfo info(directory);
        if (!info.isDir() || info.isSymLink()) {
            directories.gone.insert(directory);
            continue;
        }
        if (!request.knownDirectories.contains(directory)) {
            // Not seen before (made again after it was gone): all of it is
            // new.
            addSubtree(request, directory, result, found);
            for (const QString &path : std::as_const(result.listedDirectories))
                directories.listed.insert(path);
            continue;
        }
        listKnownDirectory(request, directory, result, found, directories, seenSubdirectories);
    }
    for (const QString &known : request.knownDirectories) {
        const QString parent = parentOf(known);
        if (directories.listed.contains(parent) && !seenSubdirectories.contains(known)
            && !directories.listed.contains(known)) {
            directories.gone.insert(known);
        }
    }
    if (!directories.gone.isEmpty()) {
        for (const QString &known : request.knownDirectories) {
            if (!directories.gone.contains(known) && isBelowAny(known, directories.gone))
                directories.gone.insert(known);
        }
    }
    return directories;
}

// Fills in the known directories that are gone, and which loaded files are
// still there and which vanished.
void compareWithKnown(const ScanRequest &request, const ListedDirectories &directories, const FoundStylesheets &found,
                      ScanResult &result)
{
    for (const QString &directory : std::as_const(directories.gone)) {
        if (request.knownDirectories.contains(directory))
            result.removedDirectories.append(directory);
    }
    for (const QString &path : request.loadedPaths) {
        if (found.set.contains(path))
            result.presentPaths.append(path);
        else if (directories.listed.contains(parentOf(path)) || isBelowAny(path, directories.gone))
            result.vanishedPaths.append(path);
    }
}

// What is not loaded: the new stylesheets and those that failed before,
// once each.
PathsToRead pathsToRead(const ScanRequest &request, const FoundStylesheets &found, const ListedDirectories &directories)
{
    PathsToRead toRead;
    QSet<QString> queued;
    const auto queue = [&](const QString &path) {
        if (request.loadedPaths.contains(path) || queued.contains(path))
            return;
        queued.insert(path);
        toRead.paths.append(path);
        toRead.totalBytes += QFileInfo(path).size();
    };
    for (const QString &path : std::as_const(found.paths))
        queue(path);
    for (const QString &path : request.retryPaths) {
        // One whose folder was listed and that is no longer there is gone.
        if (!directories.listed.contains(parentOf(path)) || found.set.contains(path))
            queue(path);
    }
    return toRead;
}

// Reads and parses toRead in parallel into result, the stylesheets in the
// order of the file list.
void readStylesheets(const PathsToRead &toRead, ScanPriority priority,
                     const std::function<void(qint64, qint64)> &progress, ScanResult &result)
{
    if (progress)
        progress(0, toRead.totalBytes);

    std::atomic<qint64> doneBytes = 0;
    QThreadPool *pool =
        priority == ScanPriority::Background ? &platform::backgroundPool() : QThreadPool::globalInstance();
    QList<ReadOutcome> parsed =
        QtConcurrent::blockingMapped<QList<ReadOutcome>>(pool, toRead.paths, [&](const QString &path) {
            ReadOutcome outcome = readAndParse(path, priority);
            const qint64 bytes = QFileInfo(path).size();
            if (progress)
                progress(doneBytes.fetch_add(bytes) + bytes, toRead.totalBytes);
            return outcome;
        });
    // Sorted here rather than on the main thread, by the key sortByPath()
    // takes from the file's URL.
    std::vector<std::pair<QString, ScannedStylesheet>> keyed;
    keyed.reserve(size_t(parsed.size()));
    for (qsizetype index = 0; index < parsed.size(); ++index) {
        if (std::optional<ScannedStylesheet> &stylesheet = parsed[index].stylesheet) {
            QString key = FilePaths::composedPath(QUrl::fromLocalFile(stylesheet->path).toLocalFile());
            keyed.emplace_back(std::move(key), std::move(*stylesheet));
        } else if (parsed[index].failure != platform::TextFile::ReadFailure::NotFound) {
            // One deleted since the listing is simply not there.
            result.unreadable.append({toRead.paths[index], parsed[index].failure});
        }
    }
    parsed.clear();
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &x, const auto &y) { return FilePaths::compareComposed(x.first, y.first) < 0; });
    result.stylesheets.reserve(keyed.size());
    for (auto &[key, stylesheet] : keyed)
        result.stylesheets.push_back(std::move(stylesheet));
}

} // namespace

ScanResult scan(const ScanRequest &request, const std::function<void(qint64, qint64)> &progress)
{
    // The walk too leaves the processors to the window when nobody waits.
    if (request.priority == ScanPriority::Background)
        platform::giveWayToMainThread();
    ScanResult result;
    const QFileInfo rootInfo(request.root);
    if (!rootInfo.isDir() || !rootInfo.isReadable())
        return result;
    result.rootListed = true;

    FoundStylesheets found;
    const ListedDirectories directories = request.directories.isEmpty()
        ? listWholeTree(request, result, found)
        : listRequestedDirectories(request, result, found);
    compareWithKnown(request, directories, found, result);
    readStylesheets(pathsToRead(request, found, directories), request.priority, progress, result);
    return result;
}

QThreadPool &threadsFor(ScanPriority priority)
{
    if (priority == ScanPriority::Background)
        return platform::backgroundPool();
    static QThreadPool *const awaited = [] {
        auto *created = new QThreadPool; // lives until the process ends, as its scans may
        created->setMaxThreadCount(2);
        created->setExpiryTimeout(10000);
        return created;
    }();
    return *awaited;
}

} // namespace velorin::workspace::FolderScanner
