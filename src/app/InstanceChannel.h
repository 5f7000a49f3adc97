#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QProcessEnvironment;

namespace velorin::app {

// Keeps one running Velorin per user and display. The running instance holds
// a lock file beside its local socket in the user's runtime folder for its
// whole life and listens on the socket; a later launch on the same display
// hands it its arguments, made absolute against the later launch's own
// working folder, and ends. A launch on another display (another session of
// the same user) finds no socket of its display and runs on its own, so no
// file goes to a window its user cannot see.
//
// Only the holder of the lock listens, so two launches at the same moment
// leave one running instance: the one that takes the lock listens, the other
// waits for it to listen and hands over. A socket file is removed only by the
// lock holder, and only when nobody answers on it (an instance that ended
// without removing it).
//
// The message is the list of paths as a compact JSON array of strings in
// UTF-8; the sender closes the connection when it has written it.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    // serverName: a socket path, as given by defaultServerName() or, in
    // tests, a temporary one. The lock file is serverName plus ".lock".
    explicit InstanceChannel(QString serverName, QObject *parent = nullptr);
    // Stops listening and releases the lock.
    ~InstanceChannel() override;

    // The socket of the current user's running instance on the display this
    // application shows its windows on (see currentDisplay()).
    static QString defaultServerName();
    // The socket of the current user's instance on display, in the user's
    // runtime folder: displays that are one (an X display's screens) share
    // it, other displays have their own.
    static QString serverNameFor(const QString &display);
    // The display of the running application (displayOf() its platform and
    // environment). Call after the application object exists.
    static QString currentDisplay();
    // The display a program on the platform named platform shows on, given
    // its environment: the platform's name with the X display ($DISPLAY,
    // without its screen number) or the Wayland display ($WAYLAND_DISPLAY,
    // "wayland-0" when unset).
    static QString displayOf(const QString &platform, const QProcessEnvironment &environment);

    // arguments made absolute against workingDirectory; "." and ".." are
    // resolved, links are kept.
    static QStringList absolutePaths(const QStringList &arguments, const QString &workingDirectory);

    // Hands paths to the instance listening on serverName. False when none
    // listens there.
    static bool sendToRunningInstance(const QString &serverName, const QStringList &paths);

    enum class Role {
        // This launch is the running instance: it holds the lock and listens;
        // pathsReceived() reports later launches.
        Running,
        // The running instance took paths; this launch has nothing more to do.
        HandedOver,
        // The lock file or the socket cannot be made here: this launch runs
        // on its own, and later launches cannot reach it.
        Alone,
        // Another instance holds the lock but did not listen within the
        // patience given (hung, or stopped): this launch must not run.
        Unanswered,
    };

    // Hands paths to the running instance, or becomes it. An instance that
    // holds the lock but does not listen yet (it is starting) is waited for,
    // for at most patience. Call once.
    Role start(const QStringList &paths, std::chrono::milliseconds patience = std::chrono::seconds(10));

Q_SIGNALS:
    // A later launch handed over paths (possibly none).
    void pathsReceived(const QStringList &paths);

private:
    // Listens while holding the lock, in place of a socket file nobody
    // answers on. False when the socket cannot be made, or someone answers.
    bool listenHoldingLock();
    void acceptConnections();

    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock; // owned; locked while this is the running instance
    QLocalServer *m_server = nullptr;  // owned (child)
    // What each open connection has sent so far; its sockets are children.
    QHash<QLocalSocket *, QByteArray> m_messages;
};

} // namespace velorin::app
