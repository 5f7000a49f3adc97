/*
 * Puts the unsaved-edits question as an alert, turns the clicked button into an Answer, and hands
 * saving and failure reports on to workspace::FileSaving. No state is kept between the steps, so
 * the caller passes the files or failures to each one. The Occasion only picks the wording, in the
 * question and in the report alike.
 */
#include "UnsavedChangesPrompt.h"

#include "platform/Alerts.h"

namespace velorin::app {

UnsavedChangesPrompt::Answer UnsavedChangesPrompt::ask(const QList<model::CSSFilePtr> &files, Occasion occasion,
                                                       QObject *window)
{
    platform::Alerts *alerts = platform::Alerts::current();
    if (!alerts || files.isEmpty())
        return Answer::Cancel;
    const bool closing = occasion == Occasion::Closing;
    platform::AlertRequest request;
    request.style = platform::AlertRequest::Style::Warning;
    if (files.size() == 1) {
        request.message = closing ? tr("Save changes to \"%1\" before closing?").arg(files.first()->name())
                                  : tr("Save changes to \"%1\" before quitting?").arg(files.first()->name());
    } else {
        request.message = closing ? tr("Save changes to %1 files before closing?").arg(files.size())
                                  : tr("Save changes to %1 files before quitting?").arg(files.size());
    }
    request.informativeText = tr("Your changes will be lost if you don't save.");
    // The order matters: ask() reads the answer as a position in this list.
    request.buttons = {{tr("Save"), platform::AlertButton::Role::Default},
                       {tr("Don't Save"), platform::AlertButton::Role::Destructive},
                       {tr("Cancel"), platform::AlertButton::Role::Cancel}};
    request.window = window;
    // runAlert() gives the index of the clicked button, so 0 is Save and 1 is Don't Save. A
    // dismissed alert has no index and becomes -1, which falls to the default together with
    // Cancel's 2, so an unclear answer never discards edits.
    switch (alerts->runAlert(request).value_or(-1)) {
    case 0:
        return Answer::Save;
    case 1:
        return Answer::DontSave;
    default:
        return Answer::Cancel;
    }
}

QList<workspace::FileSaveFailure> UnsavedChangesPrompt::save(const QList<model::CSSFilePtr> &files, QObject *window)
{
    return workspace::FileSaving::save(files, window);
}

void UnsavedChangesPrompt::discard(const QList<model::CSSFilePtr> &files)
{
    for (const model::CSSFilePtr &file : files)
        file->cancelAutoSave();
}

void UnsavedChangesPrompt::reportFailures(const QList<workspace::FileSaveFailure> &failures, Occasion occasion,
                                          QObject *window)
{
    workspace::FileSaving::report(failures, window,
                                  occasion == Occasion::Closing
                                      ? tr("The window stays open so that your changes are not lost.")
                                      : tr("Velorin stays open so that your changes are not lost."));
}

} // namespace velorin::app
