#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include "model/CSSRuleset.h"

#include <QSet>

namespace velorin::canvas {

// The ruleset that takes the focus when the one at index is gone: the first
// at or after index that has a card, else the last before it, else none.
model::CSSRulesetPtr focusAfterRemoval(const model::CSSRulesetList &rulesets, qsizetype index);

// The card that takes the focus when the rulesets removed are gone, from the
// cards shown before (display order, filtered): the first card after the
// first removed one that stays, else the last one before it. Cards not on
// screen, and the pending ruleset, are never chosen: the user would not see
// what a later key press acts on. When no removed ruleset had a card on
// screen, the one in document order that is on screen (see above), if any.
model::CSSRulesetPtr focusAfterRemoval(const model::CSSRulesetList &shown, const QSet<model::RulesetId> &removed,
                                       const model::CSSRulesetList &rulesets, qsizetype index,
                                       const model::CSSRulesetPtr &pending);

} // namespace velorin::canvas
