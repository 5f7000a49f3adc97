#include "Accessibility.h"
#include "Application.h"
#include "CommandLine.h"
#include "InstanceChannel.h"
#include "WidgetAlerts.h"

#include "look/Accessibility.h"
#include "platform/Memory.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <optional>

using namespace velorin;

namespace {

QStringList rawArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Answers what needs no window; returns the exit status, or nothing when
// the launch goes on.
std::optional<int> answer(const app::CommandLine &line, const QString &program)
{
    switch (line.request) {
    case app::CommandLine::Request::ShowHelp:
        print(stdout, app::CommandLine::usage(program));
        return 0;
    case app::CommandLine::Request::ShowVersion:
        print(stdout, app::CommandLine::versionLine(QStringLiteral(VELORIN_VERSION)));
        return 0;
    case app::CommandLine::Request::Refuse:
        print(stderr, QStringLiteral("%1: %2\n").arg(program, line.error));
        print(stderr, app::CommandLine::hint(program));
        return app::CommandLine::UsageError;
    case app::CommandLine::Request::Run:
        break;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString program =
        argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QStringLiteral("velorin");
    // Help and version need no display: answered before Qt reaches for one.
    if (const std::optional<int> status = answer(app::CommandLine::parseEarly(rawArguments(argc, argv)), program))
        return *status;

    platform::restartWithHugePageHeap(argv);
    platform::fixHeapThresholds();
    // Before the platform's accessibility bridge can ask for the
    // application's node, which it does first.
    look::accessibility::installApplicationInterface();
    QApplication qtApplication(argc, argv);
    // After Qt's own, so that ours are asked first, and before any window.
    app::installAccessibility();
    QApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication::setOrganizationName(QStringLiteral("Velorin"));
    QApplication::setApplicationVersion(QStringLiteral(VELORIN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("velorin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velorin.svg")));
    // Closing the last window quits through Application::quit(), which asks
    // about unsaved files first.
    QApplication::setQuitOnLastWindowClosed(false);

    // QApplication has taken out its own options (-platform, -style, …).
    const app::CommandLine line = app::CommandLine::parse(QApplication::arguments().mid(1));
    if (const std::optional<int> status = answer(line, program))
        return *status;
    const QStringList paths = app::InstanceChannel::absolutePaths(line.paths, QDir::currentPath());
    // Said here for a terminal; the window that opens says it too.
    bool anyMissing = false;
    for (const QString &path : paths) {
        if (!QFileInfo::exists(path)) {
            print(stderr, QStringLiteral("%1: %2\n").arg(program, app::Application::missingPathMessage(path)));
            anyMissing = true;
        }
    }
    // Lives until the end: this instance listens (and holds the lock) for
    // its whole run.
    app::InstanceChannel channel(app::InstanceChannel::defaultServerName());
    switch (channel.start(paths)) {
    case app::InstanceChannel::Role::HandedOver:
        // The running instance shows its windows; this launch is done, and
        // its status tells a script whether every path was there.
        return anyMissing ? app::CommandLine::MissingPath : 0;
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
    // Ended by a signal (logout, shutdown, kill, Ctrl+C), the program still
    // quits as Quit does, without asking.
    application.listenForTerminationSignals();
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
