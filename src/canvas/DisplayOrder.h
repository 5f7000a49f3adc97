#pragma once

#include "RulesetId.h"

#include <QSet>

namespace velorin::canvas {

// The order of the cards: every input ruleset once, with each ruleset of an
// @media block or nested rule placed directly after the top-level ruleset it
// belongs to (its base). mediaChildIds holds exactly those placed that way;
// their cards get one extra level of indent.
struct DisplayOrder
{
    model::CSSRulesetList list;
    QSet<RulesetId> mediaChildIds;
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

} // namespace velorin::canvas
