#pragma once

#include "DisplayOrder.h"
#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include <span>
#include <vector>

namespace velorin::canvas {

// What arrangeForDisplay() reads of each ruleset of a list, read once: which
// ones are top level, and each ruleset's keys as numbers (see
// arrangeForDisplay() for the keys and the order). A list that a filter
// narrows on every keystroke is arranged from it without reading a selector
// again; it stays right for as long as the list's outline does (see
// model::outlineRevision()). Main thread only, as arrange() keeps its
// scratch lists.
class DisplayOutline
{
public:
    DisplayOutline() = default;
    explicit DisplayOutline(const model::CSSRulesetList &rulesets);

    qsizetype size() const { return qsizetype(m_entries.size()); }

    // arrangeForDisplay() of the rulesets at positions of rulesets, the list
    // the outline was made of: positions in ascending order.
    DisplayOrder arrange(const model::CSSRulesetList &rulesets, std::span<const qint32> positions) const;

private:
    struct Entry
    {
        // The number of the ruleset's key, for a top-level ruleset; for
        // another one, the numbers of the top-level keys it may follow, in
        // the order they are tried (its nested parent's text, its own key,
        // its key's base selector); -1 where that text is no top-level
        // key of the list.
        qint32 keys[3] = {-1, -1, -1};
        bool topLevel = false;
        // Read once: the rulesets themselves lie all over memory.
        model::RulesetId id{};
    };
    std::vector<Entry> m_entries;
    qint32 m_keyCount = 0;
    struct Scratch
    {
        std::vector<qint32> baseOfKey;
        std::vector<qint32> baseOf;
        std::vector<qint32> runStart;
        std::vector<qint32> followers;
        std::vector<qint32> next;
    };
    mutable Scratch m_scratch;
};

} // namespace velorin::canvas
