// One launch of the application, as far as the single-instance guard goes,
// for tst_instancechannel's race between processes.
//
// Arguments: the socket path, the path this launch hands over, and how many
// other launches the running instance waits for. The launch blocks until a
// line arrives on its standard input (so that the test can start several at
// the same moment), then prints "running", "handed over", "alone" or
// "unanswered". The running one then prints "received <path>" for each path
// handed to it and ends once it has all of them (or after a while).

#include "InstanceChannel.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using velorin::app::InstanceChannel;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 4)
        return 2;
    const QString serverName = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int expected = QString::fromLatin1(argv[3]).toInt();

    QTextStream in(stdin);
    in.readLine();

    QTextStream out(stdout);
    InstanceChannel channel(serverName);
    switch (channel.start({path})) {
    case InstanceChannel::Role::HandedOver:
        out << "handed over\n";
        return 0;
    case InstanceChannel::Role::Alone:
        out << "alone\n";
        return 0;
    case InstanceChannel::Role::Unanswered:
        out << "unanswered\n";
        return 0;
    case InstanceChannel::Role::Running:
        break;
    }
    out << "running\n";
    out.flush();

    int received = 0;
    QObject::connect(&channel, &InstanceChannel::pathsReceived, &application, [&](const QStringList &paths) {
        for (const QString &handed : paths)
            out << "received " << handed << '\n';
        out.flush();
        if (++received >= expected)
            QCoreApplication::quit();
    });
    if (received < expected) {
        QTimer::singleShot(60'000, &application, [] { QCoreApplication::exit(3); });
        return QCoreApplication::exec();
    }
    return 0;
}
