/*
 * Picks the ruleset to focus after a deletion by scanning forward from the gap and then backward,
 * over the shown cards when a removed one is among them, else over the document's rulesets.
 */
#include "FocusAfterRemoval.h"

namespace velorin::canvas {

using model::CSSRulesetList;
using model::CSSRulesetPtr;

CSSRulesetPtr focusAfterRemoval(const CSSRulesetList &rulesets, qsizetype index)
{
    for (qsizetype i = qMax<qsizetype>(index, 0); i < rulesets.size(); ++i) {
        if (!rulesets[i]->hasRawBlock())
            return rulesets[i];
    }
    // An index past the end is clamped, so the scan starts at the last ruleset; with 0 or less
    // there is nothing before to scan.
    for (qsizetype i = qMin(index, rulesets.size()) - 1; i >= 0; --i) {
        if (!rulesets[i]->hasRawBlock())
            return rulesets[i];
    }
    return nullptr;
}

CSSRulesetPtr focusAfterRemoval(const CSSRulesetList &shown, const QSet<model::RulesetId> &removed,
                                const CSSRulesetList &rulesets, qsizetype index, const CSSRulesetPtr &pending)
{
    const auto stays = [&](const CSSRulesetPtr &card) { return card != pending && !removed.contains(card->id()); };
    qsizetype first = -1;
    for (qsizetype i = 0; i < shown.size() && first < 0; ++i) {
        if (removed.contains(shown[i]->id()))
            first = i;
    }
    if (first < 0) {
        const CSSRulesetPtr next = focusAfterRemoval(rulesets, index);
        return next && shown.contains(next) && stays(next) ? next : nullptr;
    }
    for (qsizetype i = first + 1; i < shown.size(); ++i) {
        if (stays(shown[i]))
            return shown[i];
    }
    // first is the lowest removed card, so only pending can be skipped here.
    for (qsizetype i = first - 1; i >= 0; --i) {
        if (stays(shown[i]))
            return shown[i];
    }
    return nullptr;
}

} // namespace velorin::canvas
