#include "Application.h"
#include "InstanceChannel.h"
#include "WidgetAlerts.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

using namespace velorin;

int main(int argc, char *argv[])
{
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
    const QString serverName = app::InstanceChannel::defaultServerName();
    if (app::InstanceChannel::sendToRunningInstance(serverName, paths))
        return 0;

    app::WidgetAlerts alerts;
    platform::Alerts::setCurrent(&alerts);

    app::Application application;
    app::InstanceChannel channel(serverName);
    if (channel.listen()) {
        QObject::connect(&channel, &app::InstanceChannel::pathsReceived, &application,
                         &app::Application::openPaths);
    }

    // The launch window, without a folder of its own: the first folder or
    // stylesheet given, or else the first restored session window, goes in
    // it.
    application.openEmptyWindow();
    application.finishLaunching(paths);

    const int status = QApplication::exec();
    platform::Alerts::setCurrent(nullptr);
    return status;
}
