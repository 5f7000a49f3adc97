#include "ExternalOpener.h"

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>

namespace velorin::platform::ExternalOpener {

namespace {

// Openers still running. Deleting a QProcess kills its program, which may be
// the browser the user now reads in; so an opener lives until it ends, and
// one still running when the application ends is left to run.
QList<QProcess *> &runningOpeners()
{
    static auto *running = new QList<QProcess *>;
    return *running;
}

void forget(QProcess *process)
{
    runningOpeners().removeOne(process);
    process->deleteLater();
}

} // namespace

void open(const QUrl &url, QObject *context, std::function<void(bool opened)> done)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        done(QDesktopServices::openUrl(url));
        return;
    }
    auto *process = new QProcess;
    runningOpeners().append(process);
    process->setProgram(program);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::finished, context, [done](int status, QProcess::ExitStatus how) {
        done(how == QProcess::NormalExit && status == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, context, [done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(false);
    });
    QObject::connect(process, &QProcess::finished, process, [process] { forget(process); });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            forget(process);
    });
    process->start();
}

} // namespace velorin::platform::ExternalOpener
