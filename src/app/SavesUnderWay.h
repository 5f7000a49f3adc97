#pragma once

#include "model/CSSFile.h"

#include <QList>

namespace velorin::app {

// The saves the user asked for that go on after the command has returned: a
// large file is compared with the disk and written on other threads. A
// question about unsaved work (closing a window, quitting) waits for them,
// so that it neither names a file that is being saved nor stays up after
// the save has ended. Main thread only.
namespace SavesUnderWay {

// A save of file began; ended() is to follow once its outcome is known. A
// file that is destroyed first counts as ended.
void started(const model::CSSFilePtr &file);
void ended(const model::CSSFile *file);

// Whether a save of one of files (of any file, for an empty list) is under
// way.
bool isUnderWay(const QList<model::CSSFilePtr> &files = {});

// Turns the event loop, holding user input back, until no save of files
// (of any file, for an empty list) is under way. What the saves ask on the
// way (another program changed the file) is asked meanwhile.
void waitFor(const QList<model::CSSFilePtr> &files = {});

} // namespace SavesUnderWay

} // namespace velorin::app
