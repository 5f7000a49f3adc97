#pragma once

#include "ItemId.h"
// The scope that pauses these counts, for every includer of them.
#include "UnobservedWrites.h"

#include <QtGlobal>

#include <functional>

namespace velorin::model {

// A process-wide count of writes to the stylesheet model: every write of a
// field of any CSSRuleset or CSSFile that affects the generated text (ruleset
// lists, selectors, declarations, media conditions, comments, raw blocks)
// advances it, after the value is stored and before the change is announced.
//
// Derived values that are costly to compute (a file's variables, a card's
// resolved styles) may be cached together with the revision they were
// computed at; the cache is valid while modelRevision() still returns that
// number. Since rulesets do not tell their file about their own changes, the
// count is shared by the whole model rather than kept per file: an edit
// anywhere invalidates every cache, which is always correct.
//
// Safe to advance from any thread (the parser fills rulesets off the main
// thread during folder scans); caches live on the main thread.
quint64 modelRevision();
void advanceModelRevision();

// A second count, advanced only by the writes that change a file's outline:
// which rulesets it lists and in which order, and what places each of them
// (its selector, media condition, nesting parent, whether it is a raw
// block). Such a write calls both advance functions. What only the outline decides, such as the
// order the cards stand in, can be kept across edits of declarations and
// comments, which on a large file are most edits.
quint64 outlineRevision();
void advanceOutlineRevision();

// Which rulesets were written, for a file that keeps the text written from
// each of its rulesets and wants to write again only those that changed
// rather than look at every one. The log holds the ids of the rulesets
// written on the main thread (where every ruleset a file holds is edited),
// in order; writes on other threads are of rulesets being made by a parse and
// are only counted. The log is bounded: when it fills, it is emptied and
// what it held is lost, which its readers are told.
//
// A reader keeps the position rulesetWriteLogEnd() gave it and later asks
// forEachRulesetWrittenSince() for what came after.
quint64 rulesetWriteLogEnd();
// Calls each(id) for every ruleset written since position, in order (an id
// may come more than once). Returns false, having called nothing, when the
// log cannot tell: entries after position were dropped, or a ruleset was
// written on another thread since (see rulesetWritesOffMainThread()).
bool forEachRulesetWrittenSince(quint64 position, quint64 offMainThreadWrites, const std::function<void(ItemId)> &each);
// How many ruleset writes were made off the main thread (outside
// UnobservedWrites) so far; a reader notes it with its position.
quint64 rulesetWritesOffMainThread();
// Called by a ruleset on each write of a field.
void noteRulesetWritten(ItemId id);

} // namespace velorin::model
