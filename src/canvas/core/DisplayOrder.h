#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include <QSet>

#include <optional>

namespace velorin::canvas {

// The order of the cards: every input ruleset once, with each ruleset of an
// @media block or nested rule placed directly after the top-level ruleset it
// belongs to (its base). mediaChildIds holds exactly those placed that way;
// their cards get one extra level of indent.
struct DisplayOrder
{
    model::CSSRulesetList list;
    QSet<model::RulesetId> mediaChildIds;
};

// Orders rulesets (document order, normally the filtered list) for display;
// reads nothing else and changes nothing, linear in the number of rulesets.
//
// A top-level ruleset has neither a media condition nor a nested parent; its
// key is its selector trimmed of spaces and tabs, and the first top-level
// ruleset with a key is that key's base. Any other ruleset finds its base by
// the first rule that applies: its nested parent's text (as stored) is a
// key; its own key is a key; the base selector of its key (the key up to
// the first " ", ">", "+" or "~", trimmed) is a key. One that finds none
// keeps its place. The followers of a base come right after it in input
// order, wherever they stood.
DisplayOrder arrangeForDisplay(const model::CSSRulesetList &rulesets);

// Where the rulesets a drag moves must go in the document to show in a gap
// of the column: before ruleset `before`, or at the end of the document
// when there is none; `changes` is false when the drop leaves the document
// as it is. ids: the rulesets that move.
struct DropPlace
{
    std::optional<model::RulesetId> before;
    bool changes = true;
    QSet<model::RulesetId> ids;
};

// The drop into gap `slot` of shown (the cards of every card-bearing
// ruleset of document, in display order; slot k is the gap before shown card
// k, the card count the gap after the last card) of the rulesets whose ids
// are in moving, taken out of the document and put back together, in
// document order, before one ruleset. A ruleset whose card shows under a
// moved one (an @media or nested ruleset of a moved base) that would then
// stand before its base in the document goes along (in document order), so
// that it keeps overriding its base as it did.
// None when no such place lands them in the gap: the moved cards must show
// right after the cards above the gap and before those below it, every
// other card keeping its order (so an override never lands before its
// base). A drop between two rulesets of one @media block (or one nesting
// parent) that the moved ones are not part of splits that block in two,
// which the writer writes as two blocks. A drop that leaves the cards shown
// as they were changes nothing.
// Tries the place before the first card below the gap, then the one right
// after the card above it.
std::optional<DropPlace> placeForDrop(const model::CSSRulesetList &document, const DisplayOrder &shown,
                                      const QSet<model::RulesetId> &moving, qsizetype slot);

} // namespace velorin::canvas
