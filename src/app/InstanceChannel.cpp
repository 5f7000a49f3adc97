#include "InstanceChannel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace velorin::app {

namespace {

// How long a later launch waits for the running one to take its message.
constexpr int handOverTimeoutMs = 3000;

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

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::defaultServerName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("velorin.socket"));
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

bool InstanceChannel::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
    }
    if (m_server->listen(m_serverName))
        return true;
    // Only a socket nobody answers on gets here: a running instance would
    // have taken the message before this launch started listening.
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
