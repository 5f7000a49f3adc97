/*
 * Picks out of a file's rulesets those to show and gathers what else the canvas asks of the whole
 * list. Text matching is left to RulesetSearch; raw blocks are dropped here from the shown lists,
 * yet still count for media conditions and custom properties.
 */
#include "RulesetFilter.h"

#include "RulesetSearch.h"

#include "platform/Text.h"

#include <QSet>

#include <algorithm>

namespace velorin::canvas {

using model::CSSRulesetList;
using model::CSSRulesetPtr;

CSSRulesetList visibleRulesets(const CSSRulesetList &rulesets)
{
    CSSRulesetList visible;
    visible.reserve(rulesets.size());
    for (const CSSRulesetPtr &ruleset : rulesets) {
        if (!ruleset->hasRawBlock())
            visible.append(ruleset);
    }
    return visible;
}

bool matchesFilter(const model::CSSRuleset &ruleset, QStringView query)
{
    // Raw blocks are not excluded here, and the search is prepared for this one test;
    // filteredRulesets prepares its own once for the whole list.
    return RulesetSearch(query).matches(ruleset);
}

CSSRulesetList filteredRulesets(const CSSRulesetList &rulesets, QStringView searchText)
{
    const QStringView query = platform::trimmedSpaces(searchText);
    if (query.isEmpty())
        return visibleRulesets(rulesets);
    // Holds only a view, so the characters behind searchText must live until the loop ends.
    const RulesetSearch search(query);
    CSSRulesetList filtered;
    for (const CSSRulesetPtr &ruleset : rulesets) {
        if (!ruleset->hasRawBlock() && search.matches(*ruleset))
            filtered.append(ruleset);
    }
    return filtered;
}

QStringList existingMediaQueries(const CSSRulesetList &rulesets)
{
    QStringList result;
    // Most conditions repeat as written; only a text not seen before is
    // normalized to find canonically equivalent ones.
    QSet<QString> seenAsWritten;
    QSet<QString> seenNormalized;
    for (const CSSRulesetPtr &ruleset : rulesets) {
        const std::optional<QString> &media = ruleset->mediaQuery();
        if (!media || media->isEmpty() || seenAsWritten.contains(*media))
            continue;
        // Noted before the normalized test, so a spelling dropped as equivalent is not normalized
        // again when it repeats.
        seenAsWritten.insert(*media);
        const QString normalized = media->normalized(QString::NormalizationForm_C);
        if (seenNormalized.contains(normalized))
            continue;
        // For example, "é" as one character and as "e" plus a combining accent share one entry,
        // returned as first written.
        seenNormalized.insert(normalized);
        result.append(*media);
    }
    return result;
}

bool hasVariables(const CSSRulesetList &rulesets)
{
    return std::any_of(rulesets.cbegin(), rulesets.cend(),
                       [](const CSSRulesetPtr &ruleset) { return ruleset->hasCustomProperties(); });
}

} // namespace velorin::canvas
