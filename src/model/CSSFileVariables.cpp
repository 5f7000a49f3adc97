#include "CSSFile.h"

#include "ModelRevision.h"
#include "platform/Parallel.h"

#include <algorithm>

namespace velorin::model {

// The file's variables, which the previews of its rulesets resolve var()
// against.

namespace {

using Customs = QList<std::pair<QString, QString>>;

// How many declarations the ruleset holds, custom or not.
qsizetype declarationCount(const CSSRuleset &ruleset)
{
    if (const DeclarationBlock *block = ruleset.readDeclarations())
        return block->size();
    return ruleset.heldProperties().size();
}

// Appends the custom properties among the ruleset's declarations [from,
// to), as customProperties() gives them, without making strings of the
// other declarations or the comments: a design-token file holds hundreds of
// thousands.
void appendCustomProperties(const CSSRuleset &ruleset, qsizetype from, qsizetype to, Customs &customs)
{
    if (const DeclarationBlock *block = ruleset.readDeclarations()) {
        for (qsizetype i = from; i < to; ++i) {
            // "-" is one byte in UTF-8 as in Latin-1.
            const QUtf8StringView name = block->nameAt(i);
            if (CSSRuleset::isCustomPropertyName(QLatin1StringView(name.data(), name.size())))
                customs.append({textOf(name, block->isAscii()), textOf(block->valueAt(i), block->isAscii())});
        }
        return;
    }
    const QList<CSSProperty> &properties = ruleset.heldProperties();
    for (qsizetype i = from; i < to; ++i) {
        if (CSSRuleset::isCustomPropertyName(QStringView(properties[i].name)))
            customs.append({properties[i].name, properties[i].value});
    }
}

// About how many declarations one thread reads at a time: a design-token
// file holds hundreds of thousands in one rule, most files a few in each of
// many rules.
constexpr qsizetype StretchDeclarations = 16384;

// Rulesets read together on one thread: the whole rulesets [first, end), or
// only the declarations [from, to) of the ruleset first (end is then
// first + 1), a part of a large one.
struct Stretch
{
    qsizetype first = 0;
    qsizetype end = 0;
    qsizetype from = 0;
    qsizetype to = -1; // -1: whole rulesets
    Customs customs;
    std::vector<qsizetype> counts; // how many of customs each ruleset gave
};

// Cuts the rulesets for which read(i) holds into stretches of about
// StretchDeclarations declarations.
template<typename Read>
std::vector<Stretch> stretchesOf(const CSSRulesetList &rulesets, Read &&read)
{
    std::vector<Stretch> stretches;
    qsizetype gathered = 0; // declarations in the last stretch of whole rulesets, while it is open
    bool open = false;
    for (qsizetype i = 0; i < rulesets.size(); ++i) {
        if (!read(i)) {
            open = false;
            continue;
        }
        const qsizetype count = declarationCount(*rulesets[i]);
        if (count > StretchDeclarations) {
            for (qsizetype from = 0; from < count; from += StretchDeclarations)
                stretches.push_back({i, i + 1, from, std::min(count, from + StretchDeclarations), {}, {}});
            open = false;
            continue;
        }
        if (!open || gathered + count > StretchDeclarations) {
            stretches.push_back({i, i, 0, -1, {}, {}});
            gathered = 0;
            open = true;
        }
        stretches.back().end = i + 1;
        gathered += count;
    }
    return stretches;
}

// Reads the custom properties of the stretch's declarations into it, on any
// thread, noting how many each ruleset gave.
void readStretch(const CSSRulesetList &rulesets, Stretch &stretch)
{
    if (stretch.to >= 0) {
        appendCustomProperties(*rulesets[stretch.first], stretch.from, stretch.to, stretch.customs);
        stretch.counts.push_back(stretch.customs.size());
        return;
    }
    for (qsizetype i = stretch.first; i < stretch.end; ++i) {
        const qsizetype before = stretch.customs.size();
        appendCustomProperties(*rulesets[i], 0, declarationCount(*rulesets[i]), stretch.customs);
        stretch.counts.push_back(stretch.customs.size() - before);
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
    // Where each ruleset's custom properties were in previous, when they
    // can be taken from there: the same ruleset at the same place, written
    // as many times.
    std::vector<qsizetype> takenFirst(rulesets.size(), -1);
    if (previous) {
        qsizetype first = 0;
        for (qsizetype i = 0; i < std::min(rulesets.size(), previous->sources.size()); ++i) {
            const VariableSource &taken = previous->sources[i];
            const CSSRuleset &ruleset = *rulesets[i];
            if (taken.rulesetId == ruleset.id() && taken.writes != VariableSource::UnknownWrites
                && ruleset.writeCount() == taken.writes) {
                takenFirst[i] = first;
            }
            first += taken.customCount;
        }
    }
    // The others are read, in stretches that run on several threads at once
    // when there are more than one; every thread only reads the rulesets,
    // and the caller's thread, which alone writes them, waits for all.
    std::vector<Stretch> stretches = stretchesOf(rulesets, [&takenFirst](qsizetype i) { return takenFirst[i] < 0; });
    if (stretches.size() > 1) {
        platform::forEachInParallel(int(stretches.size()), [&](int k) { readStretch(rulesets, stretches[k]); });
    } else if (!stretches.empty()) {
        readStretch(rulesets, stretches.front());
    }

    VariableTable table;
    table.sources.reserve(rulesets.size());
    qsizetype customCount = 0;
    for (const Stretch &read : stretches)
        customCount += read.customs.size();
    for (qsizetype i = 0; i < rulesets.size(); ++i)
        customCount += takenFirst[i] >= 0 ? qsizetype(previous->sources[i].customCount) : 0;
    table.customs.reserve(customCount);
    changed = !previous || previous->sources.size() != rulesets.size();
    auto stretch = stretches.begin();
    qsizetype taking = 0; // the next of the stretch's customs
    const auto takeFromStretch = [&](qsizetype count) {
        for (qsizetype k = 0; k < count; ++k)
            table.customs.append(std::move(stretch->customs[taking++]));
    };
    for (qsizetype i = 0; i < rulesets.size(); ++i) {
        const CSSRuleset &ruleset = *rulesets[i];
        VariableSource source;
        source.rulesetId = ruleset.id();
        source.writes = ruleset.writeCount().value_or(VariableSource::UnknownWrites);
        source.firstCustom = table.customs.size();
        if (takenFirst[i] >= 0) {
            const qsizetype count = previous->sources[i].customCount;
            for (qsizetype k = 0; k < count; ++k)
                table.customs.append(previous->customs[takenFirst[i] + k]);
        } else {
            changed = true;
            // Its parts, or its place among whole rulesets.
            while (stretch != stretches.end() && stretch->first == i && stretch->to >= 0) {
                takeFromStretch(stretch->counts.front());
                ++stretch;
                taking = 0;
            }
            if (stretch != stretches.end() && stretch->to < 0 && stretch->first <= i && i < stretch->end) {
                takeFromStretch(stretch->counts[i - stretch->first]);
                if (i + 1 == stretch->end) {
                    ++stretch;
                    taking = 0;
                }
            }
        }
        source.customCount = quint32(table.customs.size() - source.firstCustom);
        table.sources.append(source);
    }
    Q_ASSERT(stretch == stretches.end());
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
