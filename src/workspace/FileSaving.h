#pragma once

#include "model/CSSFile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velorin::workspace {

// A file that a save the user asked for did not write.
struct FileSaveFailure
{
    enum class Reason {
        WriteFailed,      // message holds the file system's message
        KeptOtherVersion, // the user chose not to overwrite another program's change
        KeptFolderAway,   // the user chose not to make the vanished open folder again
    };

    model::CSSFilePtr file;
    QString message;
    Reason reason = Reason::WriteFailed;
};

// Saving the files the user asked to save (Save, Save All, the Save answer
// of the close and quit prompts), and telling them what failed.
namespace FileSaving {

// Saves file unless that would overwrite, unseen, another program's change:
// when the file on disk is no longer the version last read or written, asks
// whether to overwrite it ("Overwrite" or "Cancel", in front of window,
// which may be null). A file that vanished from disk is written again, its
// folders made anew when they went with it; but when the open folder itself
// went (file->vanishedFolder() names it and nothing is there), it asks first
// whether to make that folder again ("Create Folder and Save" or "Cancel",
// which Return and Escape answer). Returns nullopt when the file was
// written. Touches nothing but file after a question, so the window may go
// while it is asked.
std::optional<FileSaveFailure> save(const model::CSSFilePtr &file, QObject *window);

// The same, with the work for a large file (CSSFile::savesInBackground()) on
// other threads: whether another program changed the file is read there,
// the question asked on the main thread when it did, and the text written
// there; done is called with the outcome once the write ended (for any
// other file, before this returns), unless the file is destroyed first.
// The written text replaces only the version that was checked (or that the
// user chose to overwrite): when another program writes the file while the
// text is written, nothing is replaced, the edits stay unsaved, and the
// save starts over with the check, so that the question is asked as for a
// change made before (a save that keeps meeting the same text written
// again, with no question to ask, gives up after a few rounds and fails).
void save(const model::CSSFilePtr &file, QObject *window,
          const std::function<void(const std::optional<FileSaveFailure> &)> &done);

// Saves every file in order, going on past failures; returns the failures.
// The question about a vanished open folder is put once for all the files
// that it held.
QList<FileSaveFailure> save(const QList<model::CSSFilePtr> &files, QObject *window);

// Tells the user which files could not be written and why, each by name
// with the file system's message, followed by consequence when given.
// Files the user chose not to overwrite are not reported; with no other
// failure, nothing is shown.
void report(const QList<FileSaveFailure> &failures, QObject *window, const QString &consequence = {});

// Whether failures holds a failed write (not only files kept by choice).
bool hasWriteFailure(const QList<FileSaveFailure> &failures);

} // namespace FileSaving

} // namespace velorin::workspace
