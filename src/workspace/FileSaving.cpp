#include "FileSaving.h"

#include "platform/Alerts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace velorin::workspace::FileSaving {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("velorin::workspace::FileSaving", text);
}

// Asks whether file, changed on disk by another program, is to be
// overwritten.
bool mayOverwrite(const model::CSSFile &file, QObject *window)
{
    platform::Alerts *alerts = platform::Alerts::current();
    if (!alerts)
        return false;
    platform::AlertRequest request;
    request.style = platform::AlertRequest::Style::Warning;
    request.message = tr("\u201c%1\u201d was changed by another application.").arg(file.name());
    request.informativeText =
        tr("If you overwrite it, the version on disk will be replaced by yours, and the other application's "
           "changes will be lost.");
    request.buttons = {{tr("Overwrite"), platform::AlertButton::Role::Destructive},
                       {tr("Cancel"), platform::AlertButton::Role::Cancel}};
    request.window = window;
    return alerts->runAlert(request) == 0;
}

// Asks what save() asks before writing, the file on disk standing as change
// tells: nullopt to write, else why not.
std::optional<FileSaveFailure> prepareToWrite(const model::CSSFilePtr &file, model::CSSFile::DiskChange change,
                                              QObject *window)
{
    switch (change) {
    case model::CSSFile::DiskChange::Modified:
        if (!mayOverwrite(*file, window))
            return FileSaveFailure{file, QString(), FileSaveFailure::Reason::KeptOtherVersion};
        break;
    case model::CSSFile::DiskChange::Removed: {
        // Deleted with its folder (a branch switch, say): the user asked for
        // the file, so it comes back where it was.
        const QString folder = QFileInfo(file->url().toLocalFile()).absolutePath();
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);
        break;
    }
    case model::CSSFile::DiskChange::None:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<FileSaveFailure> save(const model::CSSFilePtr &file, QObject *window)
{
    if (!file)
        return std::nullopt;
    if (std::optional<FileSaveFailure> kept = prepareToWrite(file, file->diskChange(), window))
        return kept;
    if (std::optional<QString> error = file->save())
        return FileSaveFailure{file, std::move(*error), FileSaveFailure::Reason::WriteFailed};
    return std::nullopt;
}

void save(const model::CSSFilePtr &file, QObject *window,
          const std::function<void(const std::optional<FileSaveFailure> &)> &done)
{
    if (!file || !file->savesInBackground()) {
        done(save(file, window));
        return;
    }
    // Reading the file on disk to tell whether another program changed it
    // costs as much as the write: it runs there too.
    const std::weak_ptr<model::CSSFile> weak = file;
    const QPointer<QObject> asking(window);
    file->checkDiskInBackground([weak, asking, done](model::CSSFile::DiskChange change) {
        const model::CSSFilePtr file = weak.lock();
        if (!file)
            return;
        if (std::optional<FileSaveFailure> kept = prepareToWrite(file, change, asking)) {
            done(kept);
            return;
        }
        file->saveInBackground([weak, done](const std::optional<QString> &error) {
            const model::CSSFilePtr written = weak.lock();
            if (error && written)
                done(FileSaveFailure{written, *error, FileSaveFailure::Reason::WriteFailed});
            else
                done(std::nullopt);
        });
    });
}

QList<FileSaveFailure> save(const QList<model::CSSFilePtr> &files, QObject *window)
{
    // The question may run while the window closes; the pointer goes with it.
    const QPointer<QObject> asking(window);
    QList<FileSaveFailure> failures;
    for (const model::CSSFilePtr &file : files) {
        if (std::optional<FileSaveFailure> failure = save(file, asking))
            failures.append(std::move(*failure));
    }
    return failures;
}

bool hasWriteFailure(const QList<FileSaveFailure> &failures)
{
    return std::any_of(failures.cbegin(), failures.cend(), [](const FileSaveFailure &failure) {
        return failure.reason == FileSaveFailure::Reason::WriteFailed;
    });
}

void report(const QList<FileSaveFailure> &failures, QObject *window, const QString &consequence)
{
    QList<const FileSaveFailure *> failed;
    for (const FileSaveFailure &failure : failures) {
        if (failure.reason == FileSaveFailure::Reason::WriteFailed)
            failed.append(&failure);
    }
    platform::Alerts *alerts = platform::Alerts::current();
    if (!alerts || failed.isEmpty())
        return;
    platform::AlertRequest request;
    request.style = platform::AlertRequest::Style::Informational;
    request.message = failed.size() == 1 ? tr("\"%1\" could not be saved.").arg(failed.first()->file->name())
                                         : tr("%1 files could not be saved.").arg(failed.size());
    QStringList lines;
    lines.reserve(failed.size() + 2);
    for (const FileSaveFailure *failure : std::as_const(failed))
        lines.append(tr("%1: %2").arg(failure->file->name(), failure->message));
    if (!consequence.isEmpty()) {
        lines.append(QString());
        lines.append(consequence);
    }
    request.informativeText = lines.join(u'\n');
    request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
    request.window = window;
    alerts->runAlert(request);
}

} // namespace velorin::workspace::FileSaving
