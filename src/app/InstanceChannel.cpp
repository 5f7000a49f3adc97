#include "InstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace velorin::app {

namespace {

// How long a later launch waits for the running one to take its message.
constexpr int handOverTimeoutMs = 3000;
// How long one attempt to take the lock waits for its holder to let go.
constexpr std::chrono::milliseconds lockAttempt(100);
// How long a look at whether anybody answers on a socket waits.
constexpr int probeTimeoutMs = 500;

// Whether an instance listens on serverName (without sending it anything
// but an empty connection).
bool isAnswered(const QString &serverName)
{
    QLocalSocket probe;
    probe.connectToServer(serverName);
    const bool answered = probe.waitForConnected(probeTimeoutMs);
    probe.abort();
    return answered;
}

QByteArray encode(const QStringList &paths)
{
    return QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact);
}

QStringList decode(const QByteArray &message)
{
    QStringList paths;
    const QJsonArray array = QJsonDocument::fromJson(message).array();
    for (const QJsonValue &value : array) {
        if (value.isString())
            paths.append(value.toString());
    }
    return paths;
}

} // namespace

InstanceChannel::InstanceChannel(QString serverName, QObject *parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
{
}

InstanceChannel::~InstanceChannel()
{
    // The socket goes before the lock, so that a launch that takes the lock
    // finds nobody answering.
    delete m_server;
    m_server = nullptr;
    m_lock.reset();
}

QString InstanceChannel::defaultServerName()
{
    return serverNameFor(currentDisplay());
}

QString InstanceChannel::serverNameFor(const QString &display)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // Readable where it can be; the digest keeps apart displays whose names
    // differ only in what cannot go into a file name, and bounds its length
    // (a socket's path has about a hundred bytes).
    QString readable;
    for (const QChar c : display.left(24))
        readable.append(c.isLetterOrNumber() && c.unicode() < 128 ? c : u'_');
    const QByteArray digest = QCryptographicHash::hash(display.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return QDir(folder).filePath(QStringLiteral("velorin-%1-%2.socket").arg(readable, QString::fromLatin1(digest)));
}

QString InstanceChannel::currentDisplay()
{
    return displayOf(QGuiApplication::platformName(), QProcessEnvironment::systemEnvironment());
}

QString InstanceChannel::displayOf(const QString &platform, const QProcessEnvironment &environment)
{
    if (platform == u"xcb") {
        // ":0.1" is screen 1 of display :0, one session with ":0".
        QString display = environment.value(QStringLiteral("DISPLAY"));
        const qsizetype colon = display.lastIndexOf(u':');
        const qsizetype dot = colon < 0 ? -1 : display.indexOf(u'.', colon);
        if (dot > colon)
            display.truncate(dot);
        return platform + u' ' + display;
    }
    if (platform.startsWith(u"wayland"))
        return QStringLiteral("wayland ")
            + environment.value(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    return platform;
}

QStringList InstanceChannel::absolutePaths(const QStringList &arguments, const QString &workingDirectory)
{
    const QDir base(workingDirectory);
    QStringList paths;
    paths.reserve(arguments.size());
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        paths.append(QDir::cleanPath(base.absoluteFilePath(argument)));
    }
    return paths;
}

bool InstanceChannel::sendToRunningInstance(const QString &serverName, const QStringList &paths)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(handOverTimeoutMs))
        return false;
    socket.write(encode(paths));
    if (!socket.waitForBytesWritten(handOverTimeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(handOverTimeoutMs);
    return true;
}

InstanceChannel::Role InstanceChannel::start(const QStringList &paths, std::chrono::milliseconds patience)
{
    Q_ASSERT(!m_lock);
    m_lock = std::make_unique<QLockFile>(m_serverName + QStringLiteral(".lock"));
    // The lock is held for the whole run, so its age says nothing: it is
    // stale only once its process is gone.
    m_lock->setStaleLockTime(std::chrono::milliseconds::zero());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);

    const QDeadlineTimer deadline(patience);
    for (;;) {
        if (sendToRunningInstance(m_serverName, paths))
            return Role::HandedOver;
        if (m_lock->tryLock(lockAttempt)) {
            if (listenHoldingLock())
                return Role::Running;
            m_lock->unlock();
            // Somebody answers without holding the lock (a build that took
            // none): the next round hands over to it.
            if (!isAnswered(m_serverName))
                return Role::Alone;
        } else if (m_lock->error() != QLockFile::LockFailedError) {
            // No lock file can be made here, so nothing can be guarded: listen
            // if the socket is free, and take nobody's place.
            return m_server->listen(m_serverName) ? Role::Running : Role::Alone;
        }
        // Else the holder is running; while it starts, it may not listen yet.
        if (deadline.hasExpired())
            return Role::Unanswered;
    }
}

bool InstanceChannel::listenHoldingLock()
{
    if (m_server->listen(m_serverName))
        return true;
    // Every running instance holds the lock, so a socket file here was left
    // by one that ended without removing it. Make sure nobody answers all
    // the same before taking its place.
    if (m_server->serverError() != QAbstractSocket::AddressInUseError || isAnswered(m_serverName))
        return false;
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

void InstanceChannel::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket] { m_messages[socket].append(socket->readAll()); });
        // The message is complete once the sender has closed its end.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            QByteArray message = m_messages.take(socket);
            message.append(socket->readAll());
            socket->deleteLater();
            Q_EMIT pathsReceived(decode(message));
        });
    }
}

} // namespace velorin::app
