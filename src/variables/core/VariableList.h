#pragma once

#include "VariableEntry.h"

#include "model/CSSRuleset.h"

#include <QDeadlineTimer>
#include <QList>
#include <QSet>
#include <QStringView>

#include <limits>
#include <optional>

namespace velorin::variables {

// Whether a declaration name counts as a custom property: it begins with
// "--", exactly as stored (no trimming, no case folding).
bool isCustomPropertyName(QStringView name);

// One ruleset's section of the variables list.
struct VarGroup
{
    struct Item
    {
        qsizetype flatIndex; // the entry's position in filteredEntries
        VariableEntry entry;

        friend bool operator==(const Item &, const Item &) = default;
    };

    model::RulesetId id; // the ruleset's; two rulesets with one selector make two groups
    QString selector;
    // The ruleset's custom properties that pass the search, counted whether
    // or not the group is collapsed; at least 1.
    qsizetype totalCount = 0;
    // In declaration order; empty while the group is collapsed, else exactly
    // totalCount items.
    QList<Item> items;

    friend bool operator==(const VarGroup &, const VarGroup &) = default;
};

// The lists the variables tab shows, derived in one pass from a file's
// rulesets, the tab's search text and its collapsed groups. Nothing is
// cached: derive them again whenever any input may have changed.
struct VariableLists
{
    // How many custom properties the file declares at all; the tab shows its
    // empty state when there are none, whatever the search and collapsing.
    qsizetype entryCount = 0;
    // The entries that pass the search, without those of collapsed groups,
    // in document order (rulesets, then declarations).
    QList<VariableEntry> filteredEntries;
    // One group per ruleset with at least one entry passing the search, in
    // document order; the flat indexes of the expanded groups' items run
    // 0, 1, … without gaps and match filteredEntries.
    QList<VarGroup> filteredGroups;
};

// Every custom property of rulesets, in document order: each declaration
// whose name begins with "--" gives its own entry, also a name declared
// twice.
QList<VariableEntry> variableEntries(const model::CSSRulesetList &rulesets);

// Whether entry passes the search for query (already trimmed of spaces and
// tabs, not empty): query occurs in its name or else its value, ignoring
// letter case; canonically equivalent texts match.
bool matchesSearch(const VariableEntry &entry, QStringView query);

// searchText is trimmed of spaces and tabs first (line breaks stay); a
// blank text lets every entry pass. Ids in collapsedGroups that name no
// ruleset have no effect.
VariableLists deriveVariableLists(const model::CSSRulesetList &rulesets, QStringView searchText,
                                  const QSet<model::RulesetId> &collapsedGroups);

// Adds part, derived from what follows what into was derived from, at the
// end of into. A group that part continues (the last one of into, whose
// ruleset was not read to its end) takes part's first group's items.
void appendVariableLists(VariableLists &into, VariableLists part);

// deriveVariableLists() a part at a time, so that a file of hundreds of
// thousands of custom properties is listed without holding up the event
// loop, also when one ruleset declares most of them. It reads the rulesets
// of the list it was given, a copy of the file's: a ruleset added or removed
// since is not seen, and whoever drives it starts a new derivation when the
// file changes. Main thread only, like the rulesets it reads.
class VariableListDerivation
{
public:
    VariableListDerivation(model::CSSRulesetList rulesets, QString searchText, QSet<model::RulesetId> collapsedGroups);

    // Reads declarations, at least one ruleset's or a few hundred, until
    // deadline has passed, and returns what they give: groups whose flat
    // indexes go on from those returned before, the last one possibly
    // continued by the next part, and the count of the custom properties
    // read. Joined in order with appendVariableLists(), the parts make what
    // deriveVariableLists() makes.
    // mostRulesets bounds the rulesets it reads whole (the last one read may
    // go on in the next part). With enough, the part may also end once it
    // holds enough.rows rows (headers and variables) and enough.after has
    // passed: the first screen of a list that takes long to read whole.
    struct EnoughRows
    {
        qsizetype rows;
        QDeadlineTimer after;
    };
    VariableLists derive(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                         qsizetype mostRulesets = std::numeric_limits<qsizetype>::max(),
                         std::optional<EnoughRows> enough = std::nullopt);
    bool isComplete() const { return m_next >= m_rulesets.size(); }
    // How many declarations the rulesets hold, custom properties or not:
    // the most entries the derivation can give; none until every ruleset
    // was counted. Each call counts on from where the last one stopped
    // until deadline has passed, so that a file of hundreds of thousands of
    // rulesets is counted over several turns of the event loop.
    std::optional<qsizetype> countDeclarations(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // The most groups the derivation can give: one per ruleset.
    qsizetype rulesetCount() const { return m_rulesets.size(); }

private:
    model::CSSRulesetList m_rulesets;
    QString m_searchText;
    QSet<model::RulesetId> m_collapsedGroups;
    qsizetype m_next = 0;             // the ruleset being read
    qsizetype m_nextDeclaration = 0;  // in that ruleset
    qsizetype m_flatCount = 0;        // entries returned so far
    qsizetype m_counted = 0;          // rulesets whose declarations were counted
    qsizetype m_declarationCount = 0; // in those
};

} // namespace velorin::variables
