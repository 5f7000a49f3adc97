#include "CSSFile.h"

#include "ModelRevision.h"

#include <algorithm>

namespace velorin::model {

// The file's variables, which the previews of its rulesets resolve var()
// against.

namespace {

// Appends the ruleset's custom properties, as customProperties() gives them,
// without making strings of the other declarations or the comments: a
// design-token file holds hundreds of thousands.
void appendCustomProperties(const CSSRuleset &ruleset, QList<std::pair<QString, QString>> &customs)
{
    if (const DeclarationBlock *block = ruleset.readDeclarations()) {
        for (qsizetype i = 0; i < block->size(); ++i) {
            // "-" is one byte in UTF-8 as in Latin-1.
            const QUtf8StringView name = block->nameAt(i);
            if (CSSRuleset::isCustomPropertyName(QLatin1StringView(name.data(), name.size())))
                customs.append({textOf(name, block->isAscii()), textOf(block->valueAt(i), block->isAscii())});
        }
        return;
    }
    for (const CSSProperty &property : ruleset.heldProperties()) {
        if (CSSRuleset::isCustomPropertyName(QStringView(property.name)))
            customs.append({property.name, property.value});
    }
}

} // namespace

bool CSSFile::refreshWrittenVariables() const
{
    if (!m_variablesRevision || m_variablesOutline != outlineRevision()
        || m_variableTable.sources.size() != m_rulesets.size()) {
        return false;
    }
    std::vector<qsizetype> written;
    if (!forEachRulesetWrittenSince(m_variablesLogPosition, m_variablesOffMainThreadWrites, [&](ItemId id) {
            if (const auto found = m_variableTable.sourceIndex.constFind(id);
                found != m_variableTable.sourceIndex.cend())
                written.push_back(*found);
        })) {
        return false;
    }
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    bool valuesChanged = false;
    for (const qsizetype index : written) {
        const CSSRuleset &ruleset = *m_rulesets[index];
        VariableSource &source = m_variableTable.sources[index];
        if (source.rulesetId != ruleset.id())
            return false;
        const QList<CSSProperty> customs = ruleset.customProperties();
        if (customs.size() != qsizetype(source.customCount))
            return false;
        for (qsizetype k = 0; k < customs.size(); ++k) {
            if (m_variableTable.customs[source.firstCustom + k].first != customs[k].name)
                return false;
        }
        for (qsizetype k = 0; k < customs.size(); ++k) {
            QString &value = m_variableTable.customs[source.firstCustom + k].second;
            if (value != customs[k].value) {
                value = customs[k].value;
                valuesChanged = true;
            }
        }
        source.writes = ruleset.writeCount().value_or(VariableSource::UnknownWrites);
    }
    if (valuesChanged) {
        CSSVariables table;
        for (const auto &[name, value] : std::as_const(m_variableTable.customs))
            table.insert(name, value);
        m_variableTable.variables = std::move(table);
    }
    m_variablesLogPosition = rulesetWriteLogEnd();
    m_variablesOffMainThreadWrites = rulesetWritesOffMainThread();
    return true;
}

CSSFile::VariableTable CSSFile::readVariables(const CSSRulesetList &rulesets, const VariableTable *previous,
                                              bool &changed)
{
    VariableTable table;
    table.sources.reserve(rulesets.size());
    changed = !previous || previous->sources.size() != rulesets.size();
    qsizetype takenFirst = 0; // of the ruleset at the same place in previous
    for (qsizetype i = 0; i < rulesets.size(); ++i) {
        const CSSRuleset &ruleset = *rulesets[i];
        VariableSource source;
        source.rulesetId = ruleset.id();
        source.writes = ruleset.writeCount().value_or(VariableSource::UnknownWrites);
        const qsizetype first = table.customs.size();
        const VariableSource *taken = previous && i < previous->sources.size() ? &previous->sources[i] : nullptr;
        if (taken && taken->rulesetId == source.rulesetId && source.writes != VariableSource::UnknownWrites
            && taken->writes == source.writes) {
            for (quint32 k = 0; k < taken->customCount; ++k)
                table.customs.append(previous->customs[takenFirst + k]);
        } else {
            changed = true;
            appendCustomProperties(ruleset, table.customs);
        }
        if (taken)
            takenFirst += taken->customCount;
        source.customCount = quint32(table.customs.size() - first);
        source.firstCustom = first;
        table.sources.append(source);
    }
    if (changed) {
        table.variables.reserve(table.customs.size());
        for (const auto &[name, value] : std::as_const(table.customs))
            table.variables.insert(name, value);
    } else {
        table.variables = previous->variables;
    }
    table.sourceIndex.reserve(table.sources.size());
    for (qsizetype i = 0; i < table.sources.size(); ++i)
        table.sourceIndex.insert(table.sources[i].rulesetId, i);
    return table;
}

void CSSFile::noteVariablesCurrent() const
{
    m_variablesRevision = modelRevision();
    m_variablesOutline = outlineRevision();
    m_variablesLogPosition = rulesetWriteLogEnd();
    m_variablesOffMainThreadWrites = rulesetWritesOffMainThread();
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
    bool changed = false;
    m_variableTable = readVariables(m_rulesets, m_variablesRevision ? &m_variableTable : nullptr, changed);
    noteVariablesCurrent();
}

// Reading the custom properties costs about a microsecond each, and each
// takes some forty characters of text: a file smaller than this (most
// files) has them read in a few milliseconds when first asked.
constexpr qsizetype PreparedVariablesUnits = 128 * 1024;

class CSSFile::PreparedVariables
{
public:
    VariableTable table;
};

std::shared_ptr<CSSFile::PreparedVariables> CSSFile::prepareVariables(const CSSRulesetList &rulesets,
                                                                      const KeptText &read)
{
    if (read.size() < PreparedVariablesUnits)
        return nullptr;
    auto prepared = std::make_shared<PreparedVariables>();
    bool changed = false;
    prepared->table = readVariables(rulesets, nullptr, changed);
    return prepared;
}

void CSSFile::adoptVariables(std::shared_ptr<PreparedVariables> prepared)
{
    if (!prepared)
        return;
    const QList<VariableSource> &sources = prepared->table.sources;
    if (sources.size() != m_rulesets.size())
        return;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const CSSRuleset &ruleset = *m_rulesets[i];
        if (sources[i].rulesetId != ruleset.id()
            || sources[i].writes != ruleset.writeCount().value_or(VariableSource::UnknownWrites)) {
            return;
        }
    }
    // Every ruleset is the one read, with as many writes as then: the table
    // stands for the model as it is now.
    m_variableTable = std::move(prepared->table);
    noteVariablesCurrent();
}

CSSVariables CSSFile::variables() const
{
    refreshVariables();
    return m_variableTable.variables;
}

int CSSFile::customPropertyCount() const
{
    if (m_variablesRevision) {
        refreshVariables();
        return int(m_variableTable.customs.size());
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
