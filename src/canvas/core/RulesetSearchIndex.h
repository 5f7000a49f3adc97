#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include "model/CSSRuleset.h"

#include <optional>
#include <span>
#include <vector>

namespace velorin::canvas {

class RulesetSearch;

// The texts the filter searches (see RulesetSearch) of every ruleset of a
// list, lower-cased into one buffer, each text ended by a NUL, so that a
// keystroke reads one run of memory instead of every ruleset, its
// declarations and its strings wherever they lie. Rulesets with a text
// outside ASCII are left out and searched as they are.
//
// update() brings it in line with the list: a ruleset found at its place
// unchanged since (the same object, id and write count) has its texts
// copied from before, so that an edit costs a walk over the list rather
// than a new reading of every ruleset. Costs about the stylesheet's size in
// memory (nested rules' selectors are written out in full, a media
// condition once per ruleset), and some 40 bytes a ruleset: it is meant to
// live while the filter is in use (see CanvasController).
class RulesetSearchIndex
{
public:
    void update(const model::CSSRulesetList &rulesets);
    void clear();
    bool isEmpty() const { return m_entries.empty(); }
    qsizetype size() const { return qsizetype(m_entries.size()); }

    // Whether the ruleset at position of the list last given to update()
    // has a card (no raw at-rule block).
    bool isVisible(qint32 position) const { return m_entries[size_t(position)].visible; }
    // Appends to matched those of candidates (positions of visible
    // rulesets, ascending) whose rulesets match search, in order. Texts of
    // rulesets that follow each other are searched as one run: a query
    // without a NUL never matches across the end of a text.
    void appendMatches(const model::CSSRulesetList &rulesets, std::span<const qint32> candidates,
                       const RulesetSearch &search, std::vector<qint32> &matched) const;

private:
    struct Entry
    {
        const model::CSSRuleset *ruleset = nullptr; // identity only
        model::RulesetId id{};
        std::optional<quint32> writes;
        quint32 start = 0;
        quint32 size = 0;
        bool visible = false;
        bool indexed = false; // false: searched as it is
    };
    // Appends ruleset's texts to m_text; false (and m_text as it was) when
    // one of them is not ASCII.
    bool appendTexts(const model::CSSRuleset &ruleset);

    std::vector<Entry> m_entries;
    QByteArray m_text;
};

} // namespace velorin::canvas
