#pragma once

#include "model/CSSFile.h"
#include "workspace/Workspace.h"

#include <QList>
#include <QCoreApplication>

namespace velorin::app {

// The question put before unsaved edits would be lost, by closing a window
// or quitting, and the report that follows when saving them fails.
class UnsavedChangesPrompt
{
    Q_DECLARE_TR_FUNCTIONS(velorin::app::UnsavedChangesPrompt)

public:
    enum class Occasion { Closing, Quitting };
    enum class Answer { Save, DontSave, Cancel };

    // Asks about files (at least one) through the installed Alerts, in front
    // of window (may be null). Dismissing the alert, or having no Alerts,
    // counts as Cancel.
    static Answer ask(const QList<model::CSSFilePtr> &files, Occasion occasion, QObject *window);

    // Saves files in order, going on past failures, asking in front of
    // window before overwriting another program's change; returns the files
    // not written.
    static QList<workspace::FileSaveFailure> save(const QList<model::CSSFilePtr> &files, QObject *window);

    // Drops the files' pending auto-saves, so that edits the user chose to
    // throw away are not written a moment later.
    static void discard(const QList<model::CSSFilePtr> &files);

    // Names the files that could not be written and why, and says that the
    // window (or the application) stays open so their edits are not lost.
    // Files the user chose not to overwrite are not named; with only those,
    // nothing is shown.
    static void reportFailures(const QList<workspace::FileSaveFailure> &failures, Occasion occasion, QObject *window);
};

} // namespace velorin::app
