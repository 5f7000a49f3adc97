#include "Application.h"
#include "InstanceChannel.h"
#include "WidgetAlerts.h"

#include "platform/Memory.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <cstdio>

using namespace velorin;

int main(int argc, char *argv[])
{
    platform::restartWithHugePageHeap(argv);
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication::setOrganizationName(QStringLiteral("Velorin"));
    QApplication::setApplicationVersion(QStringLiteral(VELORIN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("velorin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velorin.svg")));
    // Closing the last window quits through Application::quit(), which asks
    // about unsaved files first.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList paths =
        app::InstanceChannel::absolutePaths(QApplication::arguments().mid(1), QDir::currentPath());
    // Lives until the end: this instance listens (and holds the lock) for
    // its whole run.
    app::InstanceChannel channel(app::InstanceChannel::defaultServerName());
    switch (channel.start(paths)) {
    case app::InstanceChannel::Role::HandedOver:
        return 0;
    case app::InstanceChannel::Role::Unanswered:
        std::fputs("Velorin is already running but does not answer.\n", stderr);
        return 1;
    case app::InstanceChannel::Role::Running:
    case app::InstanceChannel::Role::Alone:
        break;
    }

    app::WidgetAlerts alerts;
    platform::Alerts::setCurrent(&alerts);

    app::Application application;
    QObject::connect(&channel, &app::InstanceChannel::pathsReceived, &application, &app::Application::openPaths);

    // The launch window, without a folder of its own: the first folder or
    // stylesheet given, or else the first restored session window, goes in
    // it.
    application.openEmptyWindow();
    application.finishLaunching(paths);

    const int status = QApplication::exec();
    platform::Alerts::setCurrent(nullptr);
    return status;
}
