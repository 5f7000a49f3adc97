#include "VariableList.h"

#include "model/DeclarationBlock.h"
#include "platform/Text.h"

#include <algorithm>

namespace velorin::variables {

using model::CSSProperty;
using model::CSSRulesetPtr;

namespace {

bool isAscii(QStringView text)
{
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The trimmed query, with its canonical form made once: only a text outside
// ASCII can have another canonical form, so only then is the stored text
// normalized too.
class Query
{
public:
    explicit Query(QStringView trimmed)
        : m_text(trimmed)
        , m_ascii(isAscii(trimmed))
    {
        if (!m_ascii)
            m_normalized = trimmed.toString().normalized(QString::NormalizationForm_C);
    }

    bool isEmpty() const { return m_text.isEmpty(); }

    bool occursIn(QStringView text) const
    {
        if (text.contains(m_text, Qt::CaseInsensitive))
            return true;
        if (m_ascii && isAscii(text))
            return false;
        const QString normalizedText = text.toString().normalized(QString::NormalizationForm_C);
        return QStringView(normalizedText).contains(m_ascii ? m_text : QStringView(m_normalized), Qt::CaseInsensitive);
    }

    bool passes(const VariableEntry &entry) const { return occursIn(entry.name) || occursIn(entry.value); }

private:
    QStringView m_text;
    bool m_ascii;
    QString m_normalized;
};

} // namespace

bool isCustomPropertyName(QStringView name)
{
    return name.startsWith(u"--");
}

QList<VariableEntry> variableEntries(const model::CSSRulesetList &rulesets)
{
    QList<VariableEntry> entries;
    for (const CSSRulesetPtr &ruleset : rulesets) {
        for (const CSSProperty &property : ruleset->customProperties())
            entries.append({property.id, ruleset->id(), property.name, property.value});
    }
    return entries;
}

bool matchesSearch(const VariableEntry &entry, QStringView query)
{
    return Query(query).passes(entry);
}

VariableLists deriveVariableLists(const model::CSSRulesetList &rulesets, QStringView searchText,
                                  const QSet<model::RulesetId> &collapsedGroups)
{
    return VariableListDerivation(rulesets, searchText.toString(), collapsedGroups).derive();
}

void appendVariableLists(VariableLists &into, VariableLists part)
{
    into.entryCount += part.entryCount;
    // Taken whole into lists that hold nothing and have no room made for
    // more.
    if (into.filteredGroups.isEmpty() && into.filteredEntries.isEmpty()
        && into.filteredGroups.capacity() < part.filteredGroups.size()
        && into.filteredEntries.capacity() < part.filteredEntries.size()) {
        into.filteredGroups = std::move(part.filteredGroups);
        into.filteredEntries = std::move(part.filteredEntries);
        return;
    }
    // A ruleset is listed once, so one id in a row is one ruleset read in
    // two parts.
    qsizetype first = 0;
    if (!into.filteredGroups.isEmpty() && !part.filteredGroups.isEmpty()
        && into.filteredGroups.last().id == part.filteredGroups.first().id) {
        VarGroup &continued = into.filteredGroups.last();
        continued.totalCount += part.filteredGroups.first().totalCount;
        continued.items.append(std::move(part.filteredGroups.first().items));
        first = 1;
    }
    for (qsizetype g = first; g < part.filteredGroups.size(); ++g)
        into.filteredGroups.append(std::move(part.filteredGroups[g]));
    into.filteredEntries.append(std::move(part.filteredEntries));
}

VariableListDerivation::VariableListDerivation(model::CSSRulesetList rulesets, QString searchText,
                                               QSet<model::RulesetId> collapsedGroups)
    : m_rulesets(std::move(rulesets))
    , m_searchText(std::move(searchText))
    , m_collapsedGroups(std::move(collapsedGroups))
{
}

std::optional<qsizetype> VariableListDerivation::countDeclarations(QDeadlineTimer deadline)
{
    // A ruleset is counted in a few nanoseconds: the clock is read every
    // so many.
    constexpr qsizetype rulesetsPerLook = 1024;
    while (m_counted < m_rulesets.size()) {
        const qsizetype end = std::min(m_rulesets.size(), m_counted + rulesetsPerLook);
        for (; m_counted < end; ++m_counted)
            m_declarationCount += m_rulesets.at(m_counted)->propertyCount();
        if (m_counted < m_rulesets.size() && deadline.hasExpired())
            return std::nullopt;
    }
    return m_declarationCount;
}

namespace {

// Whether the declaration at index is a custom property, without making
// strings of it when it is not.
bool isCustomPropertyAt(const model::CSSRuleset &ruleset, qsizetype index)
{
    if (const model::DeclarationBlock *block = ruleset.readDeclarations()) {
        // "-" is one byte in UTF-8 as in Latin-1.
        const QUtf8StringView name = block->nameAt(index);
        return model::CSSRuleset::isCustomPropertyName(QLatin1StringView(name.data(), name.size()));
    }
    return isCustomPropertyName(ruleset.heldProperties().at(index).name);
}

// How many declarations are read between two looks at the clock.
constexpr qsizetype declarationsPerLook = 256;
// A ruleset of more declarations than this gets room for all of them in its
// group at once, so that a group growing across parts is not moved again
// and again.
constexpr qsizetype largeRuleset = 4096;

} // namespace

VariableLists VariableListDerivation::derive(QDeadlineTimer deadline, qsizetype mostRulesets,
                                             std::optional<EnoughRows> enough)
{
    const Query query(platform::trimmedSpaces(m_searchText));
    VariableLists lists;
    // Whether to stop here, with the header of the group being read counted
    // when it has one: a look at the clock.
    const auto ends = [&](bool openHeader) {
        if (deadline.hasExpired())
            return true;
        if (!enough)
            return false;
        const qsizetype rows = lists.filteredGroups.size() + lists.filteredEntries.size() + (openHeader ? 1 : 0);
        return rows >= enough->rows && enough->after.hasExpired();
    };
    for (qsizetype read = 0; m_next < m_rulesets.size() && read < mostRulesets; ++read) {
        // Read through a const list: the list is shared with the file's, and
        // a write access would copy it whole.
        const CSSRulesetPtr &ruleset = m_rulesets.at(m_next);
        const bool collapsed = m_collapsedGroups.contains(ruleset->id());
        VarGroup group;
        if (m_nextDeclaration == 0 && !collapsed && query.isEmpty() && ruleset->propertyCount() > largeRuleset)
            group.items.reserve(ruleset->propertyCount());
        bool stopped = false;
        // Read again on each step: the ruleset may have been written since
        // the last part (the file's change then starts a new derivation).
        for (qsizetype seen = 0; m_nextDeclaration < ruleset->propertyCount(); ++m_nextDeclaration) {
            if (++seen % declarationsPerLook == 0 && ends(group.totalCount > 0)) {
                stopped = true;
                break;
            }
            if (!isCustomPropertyAt(*ruleset, m_nextDeclaration))
                continue;
            const CSSProperty property = ruleset->propertyAt(m_nextDeclaration);
            ++lists.entryCount;
            VariableEntry entry{property.id, ruleset->id(), property.name, property.value};
            if (!query.isEmpty() && !query.passes(entry))
                continue;
            ++group.totalCount;
            if (collapsed)
                continue;
            group.items.append({m_flatCount++, entry});
            lists.filteredEntries.append(std::move(entry));
        }
        if (group.totalCount > 0) {
            group.id = ruleset->id();
            group.selector = ruleset->selector();
            lists.filteredGroups.append(std::move(group));
        }
        if (stopped)
            break;
        ++m_next;
        m_nextDeclaration = 0;
        if (ends(false))
            break;
    }
    return lists;
}

} // namespace velorin::variables
