#include "WidgetAlerts.h"

#include <QApplication>
#include <QMainWindow>

// Until the window shell lands, Velorin opens one bare main window.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication::setOrganizationName(QStringLiteral("Velorin"));
    QApplication::setApplicationVersion(QStringLiteral(VELORIN_VERSION));

    velorin::app::WidgetAlerts alerts;
    velorin::platform::Alerts::setCurrent(&alerts);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velorin"));
    window.resize(1280, 800);
    window.setMinimumSize(900, 600);
    window.show();
    return app.exec();
}
