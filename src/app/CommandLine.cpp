/*
 * Sorts command line arguments into paths and options and supplies the texts that answer them. The
 * full parse collects paths and refuses unknown options, while the early one looks only for help
 * and version. Both take arguments in order and stop reading options at "--", so they agree on
 * which request comes first.
 */
#include "CommandLine.h"

#include <QCoreApplication>

namespace velorin::app {

namespace {

bool isHelp(const QString &argument)
{
    return argument == u"--help" || argument == u"-h" || argument == u"-?";
}

bool isVersion(const QString &argument)
{
    // Matching is exact and minds letter case: "-V" is refused as unknown.
    return argument == u"--version" || argument == u"-v";
}

// A lone "-" is a path (as in many tools, a file of that name), not an option.
bool looksLikeOption(const QString &argument)
{
    return argument.size() > 1 && argument.startsWith(u'-');
}

} // namespace

// The program's name must not be among the arguments, or it would be taken as a path.
CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        // After "--" everything is a path: "a.css -- -h" gives the paths "a.css" and "-h".
        if (optionsEnded || !looksLikeOption(argument)) {
            line.paths.append(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (isHelp(argument)) {
            // Returns at once, dropping paths and any refusal so far: "-x --help" shows the help.
            return CommandLine{Request::ShowHelp, {}, {}};
        } else if (isVersion(argument)) {
            return CommandLine{Request::ShowVersion, {}, {}};
        } else if (line.request != Request::Refuse) {
            // The first unknown option is the one named; the loop goes on, since help or version
            // may still follow.
            line.request = Request::Refuse;
            line.error = QCoreApplication::translate("CommandLine", "unknown option '%1'").arg(argument);
        }
    }
    // Cleared after the loop because paths can stand on either side of the bad option.
    if (line.request == Request::Refuse)
        line.paths.clear();
    return line;
}

// Unknown options and paths are passed over without an error here; parse() is what refuses them.
CommandLine CommandLine::parseEarly(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == u"--")
            break;
        if (isHelp(argument))
            return CommandLine{Request::ShowHelp, {}, {}};
        if (isVersion(argument))
            return CommandLine{Request::ShowVersion, {}, {}};
    }
    return CommandLine{};
}

QString CommandLine::usage(const QString &program)
{
    return QCoreApplication::translate("CommandLine",
                                       "Usage: %1 [options] [folder | stylesheet.css]...\n"
                                       "Edit the CSS stylesheets of a folder visually.\n"
                                       "\n"
                                       "Each folder given opens in a window of its own; each stylesheet opens\n"
                                       "in a window on its folder, selected. Without arguments the windows of\n"
                                       "the last session come back. When Velorin is already running, the\n"
                                       "paths go to it.\n"
                                       "\n"
                                       "Options:\n"
                                       "  -h, --help     Show this help and exit.\n"
                                       "  -v, --version  Show the version and exit.\n"
                                       "  --             Read every argument after this as a path.\n")
        .arg(program);
}

QString CommandLine::versionLine(const QString &version)
{
    // Not translated, so it reads the same in every language. It ends its own line, as the usage
    // and the hint do.
    return QStringLiteral("Velorin %1\n").arg(version);
}

QString CommandLine::hint(const QString &program)
{
    return QCoreApplication::translate("CommandLine", "Try '%1 --help' for more information.\n").arg(program);
}

} // namespace velorin::app
