#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace velorin::app {

// Keeps one running Velorin per user. The first launch listens on a local
// socket in the user's runtime folder; a later launch hands it its
// arguments, made absolute against the later launch's own working folder,
// and ends.
//
// The message is the list of paths as a compact JSON array of strings in
// UTF-8; the sender closes the connection when it has written it.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    // serverName: a socket path, as given by defaultServerName() or, in
    // tests, a temporary one.
    explicit InstanceChannel(QString serverName, QObject *parent = nullptr);
    ~InstanceChannel() override;

    // The socket of the current user's running instance.
    static QString defaultServerName();

    // arguments made absolute against workingDirectory; "." and ".." are
    // resolved, links are kept.
    static QStringList absolutePaths(const QStringList &arguments, const QString &workingDirectory);

    // Hands paths to the instance listening on serverName. False when none
    // listens there (this launch is then the first).
    static bool sendToRunningInstance(const QString &serverName, const QStringList &paths);

    // Starts listening, replacing a socket a crashed instance left behind.
    // False when the socket cannot be made.
    bool listen();

Q_SIGNALS:
    // A later launch handed over paths (possibly none).
    void pathsReceived(const QStringList &paths);

private:
    void acceptConnections();

    QString m_serverName;
    QLocalServer *m_server = nullptr; // owned (child)
    // What each open connection has sent so far; its sockets are children.
    QHash<QLocalSocket *, QByteArray> m_messages;
};

} // namespace velorin::app
