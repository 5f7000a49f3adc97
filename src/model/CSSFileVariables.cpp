#include "CSSFile.h"

#include "ModelRevision.h"

#include <algorithm>

namespace velorin::model {

// The file's variables, which the previews of its rulesets resolve var()
// against.

bool CSSFile::refreshWrittenVariables() const
{
    if (!m_variablesRevision || m_variablesOutline != outlineRevision()
        || m_variableSources.size() != m_rulesets.size()) {
        return false;
    }
    std::vector<qsizetype> written;
    if (!forEachRulesetWrittenSince(m_variablesLogPosition, m_variablesOffMainThreadWrites, [&](ItemId id) {
            if (const auto found = m_variableSourceIndex.constFind(id); found != m_variableSourceIndex.cend())
                written.push_back(*found);
        })) {
        return false;
    }
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    bool valuesChanged = false;
    for (const qsizetype index : written) {
        const CSSRuleset &ruleset = *m_rulesets[index];
        VariableSource &source = m_variableSources[index];
        if (source.rulesetId != ruleset.id())
            return false;
        const QList<CSSProperty> customs = ruleset.customProperties();
        if (customs.size() != qsizetype(source.customCount))
            return false;
        for (qsizetype k = 0; k < customs.size(); ++k) {
            if (m_customProperties[source.firstCustom + k].first != customs[k].name)
                return false;
        }
        for (qsizetype k = 0; k < customs.size(); ++k) {
            QString &value = m_customProperties[source.firstCustom + k].second;
            if (value != customs[k].value) {
                value = customs[k].value;
                valuesChanged = true;
            }
        }
        source.writes = ruleset.writeCount().value_or(VariableSource::UnknownWrites);
    }
    if (valuesChanged) {
        CSSVariables table;
        for (const auto &[name, value] : std::as_const(m_customProperties))
            table.insert(name, value);
        m_variables = std::move(table);
    }
    m_variablesLogPosition = rulesetWriteLogEnd();
    m_variablesOffMainThreadWrites = rulesetWritesOffMainThread();
    return true;
}

void CSSFile::refreshVariables() const
{
    const quint64 revision = modelRevision();
    if (m_variablesRevision == revision)
        return;
    if (refreshWrittenVariables()) {
        m_variablesRevision = revision;
        return;
    }
    // On a large file most writes touch one ruleset, and reading every
    // declaration again after each would cost more than the edit itself.
    QList<VariableSource> sources;
    sources.reserve(m_rulesets.size());
    QList<std::pair<QString, QString>> customs;
    bool changed = !m_variablesRevision || m_variableSources.size() != m_rulesets.size();
    qsizetype takenFirst = 0; // of the ruleset at the same place last time
    for (qsizetype i = 0; i < m_rulesets.size(); ++i) {
        const CSSRuleset &ruleset = *m_rulesets[i];
        VariableSource source;
        source.rulesetId = ruleset.id();
        source.writes = ruleset.writeCount().value_or(VariableSource::UnknownWrites);
        const qsizetype first = customs.size();
        const VariableSource *taken = i < m_variableSources.size() ? &m_variableSources[i] : nullptr;
        if (taken && taken->rulesetId == source.rulesetId && source.writes != VariableSource::UnknownWrites
            && taken->writes == source.writes) {
            for (quint32 k = 0; k < taken->customCount; ++k)
                customs.append(m_customProperties[takenFirst + k]);
        } else {
            changed = true;
            for (const CSSProperty &property : ruleset.customProperties())
                customs.append({property.name, property.value});
        }
        if (taken)
            takenFirst += taken->customCount;
        source.customCount = quint32(customs.size() - first);
        source.firstCustom = first;
        sources.append(source);
    }
    if (changed) {
        CSSVariables table;
        for (const auto &[name, value] : std::as_const(customs))
            table.insert(name, value);
        m_variables = std::move(table);
    }
    m_variableSources = std::move(sources);
    m_customProperties = std::move(customs);
    m_variablesRevision = revision;
    m_variablesOutline = outlineRevision();
    m_variablesLogPosition = rulesetWriteLogEnd();
    m_variablesOffMainThreadWrites = rulesetWritesOffMainThread();
    m_variableSourceIndex.clear();
    m_variableSourceIndex.reserve(m_variableSources.size());
    for (qsizetype i = 0; i < m_variableSources.size(); ++i)
        m_variableSourceIndex.insert(m_variableSources[i].rulesetId, i);
}

CSSVariables CSSFile::variables() const
{
    refreshVariables();
    return m_variables;
}

int CSSFile::customPropertyCount() const
{
    if (m_variablesRevision) {
        refreshVariables();
        return int(m_customProperties.size());
    }
    int count = 0;
    for (const CSSRulesetPtr &ruleset : m_rulesets) {
        ruleset->anyDeclaration([&count](auto name, auto) {
            count += CSSRuleset::isCustomPropertyName(name) ? 1 : 0;
            return false;
        });
    }
    return count;
}

} // namespace velorin::model
