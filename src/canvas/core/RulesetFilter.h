#pragma once

#include "model/CSSRuleset.h"

#include <QStringList>
#include <QStringView>

namespace velorin::canvas {

// The lists the canvas derives from its file's rulesets (document order).
// Each is computed afresh on every call in one pass, so it always matches
// the live model, edits from the code tab included.

// The rulesets that can be shown as cards: all but raw at-rule blocks, in
// document order.
model::CSSRulesetList visibleRulesets(const model::CSSRulesetList &rulesets);

// Whether ruleset passes the Rulesets tab's filter: query (already trimmed, not
// empty) occurs, ignoring letter case but not diacritics, in its selector,
// its media condition, or the name or value of one of its declarations,
// each taken exactly as stored.
bool matchesFilter(const model::CSSRuleset &ruleset, QStringView query);

// visibleRulesets narrowed by the filter text, in the same order. The text
// is trimmed of spaces and tabs first; a blank text keeps every one.
model::CSSRulesetList filteredRulesets(const model::CSSRulesetList &rulesets, QStringView searchText);

// The distinct non-empty media conditions of all rulesets, raw blocks
// included, in the order of their first use. Texts count as stored (letter
// case and spacing matter); canonically equivalent texts are one entry.
QStringList existingMediaQueries(const model::CSSRulesetList &rulesets);

// Whether any ruleset declares a custom property (a name beginning "--").
bool hasVariables(const model::CSSRulesetList &rulesets);

} // namespace velorin::canvas
