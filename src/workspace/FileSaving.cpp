#include "FileSaving.h"

#include "platform/Alerts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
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

// Asks whether the open folder at folderPath, gone from disk, is to be made
// again for file.
bool mayRecreateFolder(const model::CSSFile &file, const QString &folderPath, QObject *window)
{
    platform::Alerts *alerts = platform::Alerts::current();
    if (!alerts)
        return false;
    const QString folderName = QFileInfo(folderPath).fileName();
    platform::AlertRequest request;
    request.style = platform::AlertRequest::Style::Warning;
    request.message = tr("The folder \u201c%1\u201d is no longer there.").arg(folderName);
    request.informativeText =
        tr("Another application moved, renamed or deleted it. Saving \u201c%1\u201d creates the folder again at "
           "%2 and writes the file into it; wherever the folder went, it stays as it is.")
            .arg(file.name(), folderPath);
    // Neither Return nor Escape makes a folder the user moved away.
    request.buttons = {{tr("Create Folder and Save"), platform::AlertButton::Role::Destructive},
                       {tr("Cancel"), platform::AlertButton::Role::Cancel}};
    request.window = window;
    return alerts->runAlert(request) == 0;
}

// Asks what save() asks before writing, the file on disk standing as change
// tells, with the answers already given about vanished open folders, by
// path, so that a batch asks once per folder: nullopt to write, else why not.
std::optional<FileSaveFailure> prepareToWrite(const model::CSSFilePtr &file, model::CSSFile::DiskChange change,
                                              QObject *window, QHash<QString, bool> &folderAnswers)
{
    switch (change) {
    case model::CSSFile::DiskChange::Modified:
        if (!mayOverwrite(*file, window))
            return FileSaveFailure{file, QString(), FileSaveFailure::Reason::KeptOtherVersion};
        break;
    case model::CSSFile::DiskChange::Removed: {
        if (const std::optional<QString> &away = file->vanishedFolder(); away && !QFileInfo(*away).isDir()) {
            auto answer = folderAnswers.find(*away);
            if (answer == folderAnswers.end())
                answer = folderAnswers.insert(*away, mayRecreateFolder(*file, *away, window));
            if (!*answer)
                return FileSaveFailure{file, QString(), FileSaveFailure::Reason::KeptFolderAway};
        }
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

std::optional<FileSaveFailure> save(const model::CSSFilePtr &file, QObject *window, QHash<QString, bool> &folderAnswers)
{
    if (!file)
        return std::nullopt;
    if (std::optional<FileSaveFailure> kept = prepareToWrite(file, file->diskChange(), window, folderAnswers))
        return kept;
    if (std::optional<QString> error = file->save())
        return FileSaveFailure{file, std::move(*error), FileSaveFailure::Reason::WriteFailed};
    return std::nullopt;
}

} // namespace

std::optional<FileSaveFailure> save(const model::CSSFilePtr &file, QObject *window)
{
    QHash<QString, bool> folderAnswers;
    return save(file, window, folderAnswers);
}

namespace {

using SaveDone = std::function<void(const std::optional<FileSaveFailure> &)>;

// How often in a row a large file is written again without a question when
// another program keeps writing it meanwhile, the same text each time.
constexpr int unaskedRetryLimit = 3;

// Checks the disk, asks what save() asks, and writes, for a large file; when
// another program wrote the file while it was being written (nothing was
// replaced then), starts over, so that the change is looked at and asked
// about as one made before the save.
void saveLarge(const model::CSSFilePtr &file, const QPointer<QObject> &asking, const SaveDone &done, int unaskedRetries)
{
    const std::weak_ptr<model::CSSFile> weak = file;
    file->checkDiskInBackground([weak, asking, done, unaskedRetries](model::CSSFile::DiskChange change) {
        const model::CSSFilePtr file = weak.lock();
        if (!file)
            return;
        QHash<QString, bool> folderAnswers;
        if (std::optional<FileSaveFailure> kept = prepareToWrite(file, change, asking, folderAnswers)) {
            done(kept);
            return;
        }
        // The version the check found is the one to replace; another the
        // user chose to overwrite, or nothing, is whatever is there now.
        const model::CSSFile::Replacing replacing = change == model::CSSFile::DiskChange::None
            ? model::CSSFile::Replacing::KnownVersion
            : model::CSSFile::Replacing::CurrentVersion;
        const int retries = change == model::CSSFile::DiskChange::Modified ? 0 : unaskedRetries;
        file->saveInBackground(
            [weak, asking, done, retries](const model::CSSFile::SaveResult &result) {
                const model::CSSFilePtr written = weak.lock();
                if (!written) {
                    done(std::nullopt);
                    return;
                }
                if (result.changedOnDisk && retries < unaskedRetryLimit) {
                    saveLarge(written, asking, done, retries + 1);
                    return;
                }
                if (result.error)
                    done(FileSaveFailure{written, *result.error, FileSaveFailure::Reason::WriteFailed});
                else
                    done(std::nullopt);
            },
            replacing);
    });
}

} // namespace

void save(const model::CSSFilePtr &file, QObject *window,
          const std::function<void(const std::optional<FileSaveFailure> &)> &done)
{
    if (!file || !file->savesInBackground()) {
        done(save(file, window));
        return;
    }
    // Reading the file on disk to tell whether another program changed it
    // costs as much as the write: it runs there too.
    saveLarge(file, QPointer<QObject>(window), done, 0);
}

QList<FileSaveFailure> save(const QList<model::CSSFilePtr> &files, QObject *window)
{
    // The question may run while the window closes; the pointer goes with it.
    const QPointer<QObject> asking(window);
    QHash<QString, bool> folderAnswers;
    QList<FileSaveFailure> failures;
    for (const model::CSSFilePtr &file : files) {
        if (std::optional<FileSaveFailure> failure = save(file, asking, folderAnswers))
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
    request.style = platform::AlertRequest::Style::Error;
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
