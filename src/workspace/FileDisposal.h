#pragma once

#include "model/CSSFile.h"

#include <QList>

namespace velorin::workspace {

// Frees the models of the files a workspace let go off the main thread, and
// then gives the freed memory back to the system. Destroying a model of tens
// of megabytes (hundreds of thousands of rulesets) and trimming the heap
// takes a few hundred milliseconds that would otherwise freeze every window.
//
// A file is handed to the freeing thread only when nothing on the main
// thread can reach it any more: this holds its last reference (no view,
// undo step or deferred call keeps one), it has no deferred step of its own
// queued (hasPendingChanges() is false) and no pending auto-save. Its
// rulesets need no such care: a ruleset another holder keeps outlives the
// file and is freed wherever its own last reference goes, as shared_ptr
// decides. No model object is parented; a ruleset is a plain object, and the
// notifier of an observed one only sends signals (nothing posts events to it
// and it has no timer), so destroying them on another thread leaves no event
// or timer behind.
//
// A file that does not qualify is looked at again for a few seconds (a view
// lets go on a later turn of the event loop); after that its reference is
// simply dropped here and the last holder frees it, as any shared file is.
// A file dropped with unsaved edits always takes that way, since its
// deferred steps cannot be told apart from its dirty flag.
namespace FileDisposal {

// Takes the caller's references to files that left a workspace. Main thread
// only. Without an application object the files are released at once.
void dispose(QList<model::CSSFilePtr> files);

// True when no file waits here and none is being freed.
bool isIdle();

// Blocks until the freeing thread is done with what it was handed. Called
// when the application object goes, so no model object outlives it.
void waitForDone();

} // namespace FileDisposal

} // namespace velorin::workspace
