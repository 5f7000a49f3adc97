#include "FolderScanner.h"

#include "FilePaths.h"
#include "model/CSSParser.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include <memory>
#include <vector>

namespace velorin::workspace::FolderScanner {

namespace {

// One stylesheet read and parsed on a worker thread.
struct ParsedStylesheet
{
    QString path;
    platform::TextFile::Contents contents;
    model::CSSParseResult parsed;
};

QString joined(const QString &directory, const QString &name)
{
    if (directory.endsWith(u'/'))
        return directory + name;
    return directory + u'/' + name;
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

QList<model::CSSFilePtr> load(const QStringList &paths)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    QThread *const mainThread = QThread::currentThread();

    const auto readAndParse = [mainThread](const QString &path) -> std::optional<ParsedStylesheet> {
        std::optional<platform::TextFile::Contents> contents = platform::TextFile::read(path);
        if (!contents)
            return std::nullopt;
        ParsedStylesheet result{path, std::move(*contents), {}};
        result.parsed = model::CSSParser::parseFull(result.contents.text);
        // The parser's rulesets belong to this worker thread; hand them to the
        // main thread, where the file that owns them lives.
        if (QThread::currentThread() != mainThread) {
            for (const model::CSSRulesetPtr &ruleset : std::as_const(result.parsed.rulesets))
                ruleset->moveToThread(mainThread);
        }
        return result;
    };
    QList<std::optional<ParsedStylesheet>> parsed =
        QtConcurrent::blockingMapped<QList<std::optional<ParsedStylesheet>>>(paths, readAndParse);

    // CSSFile owns a timer, so it is built here on the main thread.
    QList<model::CSSFilePtr> files;
    files.reserve(parsed.size());
    for (std::optional<ParsedStylesheet> &stylesheet : parsed) {
        if (!stylesheet)
            continue;
        auto file = std::make_shared<model::CSSFile>(QUrl::fromLocalFile(stylesheet->path),
                                                     std::move(stylesheet->parsed.rulesets),
                                                     std::move(stylesheet->contents.text));
        file->setDiskStamp(stylesheet->contents.stamp);
        file->setHeaderComments(std::move(stylesheet->parsed.headerComments));
        file->setTrailerComments(std::move(stylesheet->parsed.trailerComments));
        files.append(std::move(file));
    }
    return files;
}

} // namespace velorin::workspace::FolderScanner
