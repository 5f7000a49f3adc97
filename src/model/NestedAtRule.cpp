/*
 * Sorts the prelude of a block inside a rule into three outcomes: a merged media condition, an
 * enclosing prelude kept as text, or nothing. Media blocks are tried first, and fall back to
 * enclosing when the merge fails.
 */
#include "NestedAtRule.h"

#include "MediaConditionMerge.h"
#include "platform/Text.h"

namespace velorin::model::CSSNesting {

using platform::trimmedSpacesAndLineBreaks;

namespace {

// At-rules that, written inside a rule, hold the rule's own declarations
// and nested rules under a condition or in a group.
bool isGroupingPrelude(QStringView prelude)
{
    for (QStringView keyword : {u"@supports", u"@container", u"@layer", u"@scope", u"@starting-style"}) {
        if (!prelude.startsWith(keyword, Qt::CaseInsensitive))
            continue;
        if (prelude.size() == keyword.size())
            return true;
        // Requiring a space or "(" after the keyword keeps a longer word such as "@layers" from
        // passing as "@layer".
        const char16_t next = prelude[keyword.size()].unicode();
        return next == u' ' || next == u'(';
    }
    return false;
}

} // namespace

std::optional<NestedAtRule> nestedAtRule(QStringView prelude, const std::optional<QString> &outerMedia)
{
    if (!prelude.startsWith(u'@'))
        return std::nullopt;
    if (isMediaPrelude(prelude)) {
        const std::optional<QString> condition = mediaConditionOf(prelude);
        // An @media without a condition restricts nothing, so the outer condition stands alone.
        if (!condition)
            return NestedAtRule{outerMedia, std::nullopt};
        if (std::optional<QString> combined = combineMediaConditions(outerMedia, *condition))
            return NestedAtRule{std::move(combined), std::nullopt};
        // The outer condition stays separate, and the block's own is kept in its prelude.
        return NestedAtRule{outerMedia, prelude.toString()};
    }
    if (isGroupingPrelude(prelude))
        return NestedAtRule{outerMedia, prelude.toString()};
    return std::nullopt;
}

bool isMediaPrelude(QStringView prelude)
{
    return prelude.startsWith(u"@media", Qt::CaseInsensitive);
}

std::optional<QString> mediaConditionOf(QStringView prelude)
{
    // Skips the six characters of "@media", so isMediaPrelude() must have accepted the prelude
    // first.
    const QStringView condition = trimmedSpacesAndLineBreaks(prelude.sliced(6));
    if (condition.isEmpty())
        return std::nullopt;
    return condition.toString();
}

} // namespace velorin::model::CSSNesting
