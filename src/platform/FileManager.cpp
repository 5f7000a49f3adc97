#include "FileManager.h"

#include "ExternalOpener.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace velorin::platform::FileManager {

namespace {

void openContainingFolder(const QString &path, QObject *context, const std::function<void()> &noFileManager)
{
    const QString folder = QFileInfo(path).absolutePath();
    ExternalOpener::open(QUrl::fromLocalFile(folder), context, [noFileManager](bool opened) {
        if (!opened)
            noFileManager();
    });
}

QString tr(const char *text)
{
    return QCoreApplication::translate("velorin::platform::FileManager", text);
}

// Makes the folder at path and any missing folder above it, each readable
// by the user alone; nullopt when path is a folder afterwards, else why not.
std::optional<QString> makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return std::nullopt;
    if (info.exists() || info.isSymLink())
        return tr("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(path));
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath()) {
        if (std::optional<QString> error = makePrivateFolder(parent))
            return error;
    }
    if (QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(path).isDir())
        return std::nullopt;
    return tr("The folder \"%1\" could not be created.").arg(QDir::toNativeSeparators(path));
}

// Qt's own trashing makes the home trash only inside an existing data
// folder; without one it falls back to the current working directory and
// moves the item into a "files" folder there, reporting success.
std::optional<QString> makeHomeTrash()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        return tr("There is no folder for the trash.");
    const QString trash = dataHome + QStringLiteral("/Trash");
    for (const QString &folder : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (std::optional<QString> error = makePrivateFolder(folder))
            return error;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> moveToTrash(const QString &path)
{
    if (std::optional<QString> error = makeHomeTrash())
        return error;
    QFile item(path);
    if (item.moveToTrash())
        return std::nullopt;
    const QString message = item.errorString();
    return message.isEmpty() ? tr("The item could not be moved to the trash.") : message;
}

void showItem(const QString &path, QObject *context, std::function<void()> noFileManager)
{
    // The freedesktop file-manager interface selects the item; desktops
    // without it get the folder opened.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(path, context, noFileManager);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: activating the file manager may take a while, and the
    // caller is the user interface.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path, context, noFileManager](QDBusPendingCallWatcher *finished) {
                         if (finished->isError())
                             openContainingFolder(path, context, noFileManager);
                         finished->deleteLater();
                     });
}

} // namespace velorin::platform::FileManager
