#pragma once

#include "EventLoop.h"
#include "FileContents.h"

#include "model/CSSFile.h"
#include "platform/UserDefaults.h"
#include "workspace/Workspace.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <memory>

// Small helpers for tests that build folders on disk.
namespace velorin::test {

// The paths of the workspace's files relative to root, in list order.
inline QStringList relativePaths(const workspace::Workspace &workspace, const QString &root)
{
    QStringList paths;
    const QDir dir(root);
    for (const model::CSSFilePtr &file : workspace.files())
        paths.append(dir.relativeFilePath(file->url().toLocalFile()));
    return paths;
}

// The relative path of the selected file; empty when none is selected.
inline QString selectedPath(const workspace::Workspace &workspace, const QString &root)
{
    if (!workspace.selectedFile())
        return {};
    return QDir(root).relativeFilePath(workspace.selectedFile()->url().toLocalFile());
}

// The loaded file at root/relative, or null.
inline model::CSSFilePtr fileAt(const workspace::Workspace &workspace, const QString &root, const QString &relative)
{
    const QString path = QDir(root).filePath(relative);
    for (const model::CSSFilePtr &file : workspace.files()) {
        if (file->url().toLocalFile() == path)
            return file;
    }
    return nullptr;
}

// An edit as the views make it: change the first declaration, tell the file.
inline void editFirstValue(model::CSSFile &file, const QString &value)
{
    file.rulesets().first()->modifyProperties(
        [&](QList<model::CSSProperty> &properties) { properties.first().value = value; });
    file.markChanged();
}

// Makes each entry under root: a folder when it ends in "/", else a file
// holding "a{color:red}".
inline bool makeEntries(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString path = QDir(root).filePath(entry);
        if (entry.endsWith(u'/') ? !QDir().mkpath(path) : !writeFile(path, "a{color:red}"))
            return false;
    }
    return true;
}

// Every entry under root, hidden ones included, relative and sorted, folders
// with a trailing "/": a snapshot to show that nothing changed on disk.
inline QStringList entriesUnder(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir dir(root);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.append(dir.relativeFilePath(path) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString()));
    }
    entries.sort();
    return entries;
}

// The user defaults as a later launch would read them: a reader over a copy
// of the standard settings file as it is on disk now, made in
// scratchDirectory (QSettings keeps what it read of a file for the whole
// process, so only a file never opened before shows the disk). Null when
// the file cannot be copied.
inline std::unique_ptr<platform::UserDefaults> settingsOnDisk(const QString &scratchDirectory)
{
    static int copies = 0;
    const QString copy = QDir(scratchDirectory).filePath(QStringLiteral("settings-on-disk-%1.conf").arg(++copies));
    if (!QFile::copy(platform::UserDefaults::standard().fileName(), copy))
        return nullptr;
    return std::make_unique<platform::UserDefaults>(copy);
}

// The saved window list in the settings file on disk (see settingsOnDisk());
// nullopt when there is none or it cannot be read.
inline std::optional<QList<workspace::SessionWindow>> sessionWindowsOnDisk(const QString &scratchDirectory)
{
    const std::unique_ptr<platform::UserDefaults> onDisk = settingsOnDisk(scratchDirectory);
    if (!onDisk)
        return std::nullopt;
    const std::optional<QByteArray> stored = onDisk->bytes(u"sessionWindows");
    if (!stored)
        return std::nullopt;
    return workspace::SessionWindow::decodeList(*stored);
}

} // namespace velorin::test
