#pragma once

#include <QString>
#include <QStringList>

namespace velorin::app {

// What the command line asks of a launch. Qt's own options (-platform,
// -style, …) are taken out by QApplication before the rest is read here;
// "--help" and "--version" are answered before any window system is
// reached, so they work on a terminal without a display.
struct CommandLine
{
    enum class Request {
        Run,         // open the paths (none: restore the last session)
        ShowHelp,    // print usage() and exit 0
        ShowVersion, // print the version and exit 0
        Refuse,      // print error and the hint, exit UsageError
    };

    // The exit status of a command line that cannot be run.
    static constexpr int UsageError = 2;
    // The exit status of a launch that handed its paths to the running
    // instance when some of them name nothing.
    static constexpr int MissingPath = 1;

    Request request = Request::Run;
    QStringList paths; // as given; "--" ends the options
    QString error;     // for Refuse: one line saying what was wrong

    // arguments without the program name.
    static CommandLine parse(const QStringList &arguments);
    // Only the answers that need no window: help or version when asked
    // for, Run otherwise (the rest is read after QApplication took its
    // own options out).
    static CommandLine parseEarly(const QStringList &arguments);

    static QString usage(const QString &program);
    static QString versionLine(const QString &version);
    // What stands on standard error after error.
    static QString hint(const QString &program);
};

} // namespace velorin::app
