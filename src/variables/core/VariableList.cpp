#include "VariableList.h"

#include "platform/Text.h"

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
                                  const QSet<canvas::RulesetId> &collapsedGroups)
{
    return VariableListDerivation(rulesets, searchText.toString(), collapsedGroups).derive();
}

void appendVariableLists(VariableLists &into, VariableLists part)
{
    into.entryCount += part.entryCount;
    if (into.filteredGroups.isEmpty() && into.filteredEntries.isEmpty()) {
        into.filteredGroups = std::move(part.filteredGroups);
        into.filteredEntries = std::move(part.filteredEntries);
        return;
    }
    into.filteredGroups.append(std::move(part.filteredGroups));
    into.filteredEntries.append(std::move(part.filteredEntries));
}

VariableListDerivation::VariableListDerivation(model::CSSRulesetList rulesets, QString searchText,
                                               QSet<canvas::RulesetId> collapsedGroups)
    : m_rulesets(std::move(rulesets))
    , m_searchText(std::move(searchText))
    , m_collapsedGroups(std::move(collapsedGroups))
{
}

VariableLists VariableListDerivation::derive(QDeadlineTimer deadline)
{
    const Query query(platform::trimmedSpaces(m_searchText));
    VariableLists lists;
    while (m_next < m_rulesets.size()) {
        const CSSRulesetPtr &ruleset = m_rulesets[m_next++];
        const bool collapsed = m_collapsedGroups.contains(ruleset->id());
        VarGroup group;
        for (const CSSProperty &property : ruleset->customProperties()) {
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
        if (deadline.hasExpired())
            break;
    }
    return lists;
}

} // namespace velorin::variables
