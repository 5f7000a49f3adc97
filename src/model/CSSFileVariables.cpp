#include "CSSFile.h"

#include "ModelRevision.h"

#include <QByteArrayView>
#include <QHash>

#include <algorithm>

namespace velorin::model {

// The file's variables, which the previews of its rulesets resolve var()
// against.

namespace {

// One string for each distinct text read: the names and values of custom
// properties repeat (a framework's tokens, defined again in each theme and
// in each copy of the framework), and a design-token file holds hundreds of
// thousands of them. Keyed by the UTF-8 bytes in the model's text, which
// outlives the reading.
class VariableTexts
{
public:
    QString text(QUtf8StringView utf8, bool ascii)
    {
        const QByteArrayView bytes(utf8.data(), utf8.size());
        auto found = m_texts.constFind(bytes);
        if (found == m_texts.cend())
            found = m_texts.insert(bytes, textOf(utf8, ascii));
        return *found;
    }

private:
    QHash<QByteArrayView, QString> m_texts;
};

// Appends the ruleset's custom properties, as customProperties() gives them,
// without making strings of the other declarations or the comments: a
// design-token file holds hundreds of thousands.
void appendCustomProperties(const CSSRuleset &ruleset, QList<std::pair<QString, QString>> &customs,
                            VariableTexts &texts)
{
    if (const DeclarationBlock *block = ruleset.readDeclarations()) {
        for (qsizetype i = 0; i < block->size(); ++i) {
            // "-" is one byte in UTF-8 as in Latin-1.
            const QUtf8StringView name = block->nameAt(i);
            if (CSSRuleset::isCustomPropertyName(QLatin1StringView(name.data(), name.size())))
                customs.append({texts.text(name, block->isAscii()), texts.text(block->valueAt(i), block->isAscii())});
        }
        return;
    }
    for (const CSSProperty &property : ruleset.heldProperties()) {
        if (CSSRuleset::isCustomPropertyName(QStringView(property.name)))
            customs.append({property.name, property.value});
    }
}

} // namespace

bool CSSFile::spliceVariables(bool &valuesChanged) const
{
    const ListSplice splice = *m_variablesSplice;
    VariableTable &table = m_variableTable;
    if (splice.from > splice.oldEnd || splice.from > splice.newEnd || splice.oldEnd > table.sources.size()
        || table.sources.size() - (splice.oldEnd - splice.from) + (splice.newEnd - splice.from) != m_rulesets.size()) {
        return false;
    }
    const auto firstCustomAt = [&](qsizetype index) {
        return index < table.sources.size() ? table.sources[index].firstCustom : table.customs.size();
    };
    const qsizetype firstCustom = firstCustomAt(splice.from);
    const qsizetype oldCount = firstCustomAt(splice.oldEnd) - firstCustom;
    QList<VariableSource> sources;
    sources.reserve(splice.newEnd - splice.from);
    QList<std::pair<QString, QString>> customs;
    VariableTexts texts;
    for (qsizetype i = splice.from; i < splice.newEnd; ++i) {
        const CSSRuleset &ruleset = *m_rulesets[i];
        VariableSource source;
        source.rulesetId = ruleset.id();
        source.writes = ruleset.writeCount().value_or(VariableSource::UnknownWrites);
        source.firstCustom = firstCustom + customs.size();
        source.raw = ruleset.hasRawBlock();
        appendCustomProperties(ruleset, customs, texts);
        source.customCount = quint32(firstCustom + customs.size() - source.firstCustom);
        sources.append(source);
    }
    if (customs.size() != oldCount)
        return false;
    for (qsizetype k = 0; k < oldCount; ++k) {
        if (table.customs[firstCustom + k].first != customs[k].first)
            return false;
    }
    for (qsizetype k = 0; k < oldCount; ++k) {
        QString &value = table.customs[firstCustom + k].second;
        if (value != customs[k].second) {
            value = customs[k].second;
            valuesChanged = true;
        }
    }
    for (qsizetype i = splice.from; i < splice.oldEnd; ++i) {
        table.sourceIndex.remove(table.sources[i].rulesetId);
        table.rawCount -= table.sources[i].raw;
    }
    for (const VariableSource &source : std::as_const(sources))
        table.rawCount += source.raw;
    table.sourceIndex.shiftFrom(splice.oldEnd, splice.newEnd - splice.oldEnd);
    const qsizetype common = qMin(splice.oldEnd, splice.newEnd) - splice.from;
    std::copy(sources.cbegin(), sources.cbegin() + common, table.sources.begin() + splice.from);
    if (splice.oldEnd > splice.newEnd)
        table.sources.remove(splice.from + common, splice.oldEnd - splice.newEnd);
    else if (splice.newEnd > splice.oldEnd)
        table.sources.insert(splice.from + common, sources.size() - common, VariableSource());
    std::copy(sources.cbegin() + common, sources.cend(), table.sources.begin() + splice.from + common);
    for (qsizetype i = splice.from; i < splice.newEnd; ++i)
        table.sourceIndex.insert(table.sources[i].rulesetId, i);
    m_variablesSplice.reset();
    return true;
}

bool CSSFile::refreshWrittenVariables() const
{
    if (!m_variablesRevision || !m_variablesListKnown)
        return false;
    const auto makeVariables = [this] {
        CSSVariables table;
        for (const auto &[name, value] : std::as_const(m_variableTable.customs))
            table.insert(name, value);
        m_variableTable.variables = std::move(table);
    };
    bool valuesChanged = false;
    if (m_variablesSplice && !spliceVariables(valuesChanged))
        return false;
    // Made now: a fall back to reading the rulesets again below would take
    // the table's variables as they are, the rulesets read being current.
    if (valuesChanged)
        makeVariables();
    valuesChanged = false;
    if (m_variableTable.sources.size() != m_rulesets.size())
        return false;
    std::vector<qsizetype> written;
    if (!forEachRulesetWrittenSince(m_variablesLogPosition, m_variablesOffMainThreadWrites, [&](ItemId id) {
            if (const std::optional<qsizetype> found = m_variableTable.sourceIndex.find(id))
                written.push_back(*found);
        })) {
        return false;
    }
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    for (const qsizetype index : written) {
        if (index < 0 || index >= m_rulesets.size())
            return false;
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
        const bool raw = ruleset.hasRawBlock();
        m_variableTable.rawCount += qsizetype(raw) - qsizetype(source.raw);
        source.raw = raw;
    }
    if (valuesChanged)
        makeVariables();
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
    VariableTexts texts;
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
            appendCustomProperties(ruleset, table.customs, texts);
        }
        if (taken)
            takenFirst += taken->customCount;
        source.customCount = quint32(table.customs.size() - first);
        source.firstCustom = first;
        source.raw = ruleset.hasRawBlock();
        table.rawCount += source.raw;
        table.sources.append(source);
    }
    // Grown by doubling while read: the room left over would stay with the
    // file.
    table.customs.squeeze();
    if (changed) {
        // Not reserved for every custom property: most names are defined
        // many times over, and the table keeps the room it was given.
        for (const auto &[name, value] : std::as_const(table.customs))
            table.variables.insert(name, value);
    } else {
        table.variables = previous->variables;
    }
    table.sourceIndex.clear();
    table.sourceIndex.reserve(table.sources.size());
    for (qsizetype i = 0; i < table.sources.size(); ++i)
        table.sourceIndex.insert(table.sources[i].rulesetId, i);
    return table;
}

void CSSFile::noteVariablesCurrent() const
{
    m_variablesRevision = modelRevision();
    m_variablesSplice.reset();
    m_variablesListKnown = true;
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

int CSSFile::rulesetCountWithoutRawBlocks() const
{
    if (m_variablesRevision) {
        refreshVariables();
        return int(m_variableTable.sources.size() - m_variableTable.rawCount);
    }
    int count = 0;
    for (const CSSRulesetPtr &ruleset : m_rulesets)
        count += ruleset->hasRawBlock() ? 0 : 1;
    return count;
}

} // namespace velorin::model
