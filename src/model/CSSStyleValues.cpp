// The values derived from declarations for previews: the file's variables,
// var() substitution and the four styles a ruleset card shows.

#include "CSSFile.h"
#include "CSSRuleset.h"
#include "DeclarationBlock.h"

#include "platform/Text.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace velorin::model {

namespace {

constexpr int maximumVarDepth = 8;
constexpr double maximumBorderRadius = 999.0;

// A level of substitution makes one replacement per reference it finds. A
// replacement may join the text around it into a new "var(", so nothing in
// the rule itself bounds the number of rounds; this does, far above what a
// hand-written stylesheet reaches.
constexpr int maximumReplacementsPerLevel = 10000;

// One level of substitution on text, which contains "var(": references are
// replaced left to right until one cannot be, or a replacement brings in a
// reference of its own (left for the next level).
QString substituteOneLevel(QString text, const CSSVariables &variables)
{
    const QString opening = QStringLiteral("var(");
    for (int round = 0; round < maximumReplacementsPerLevel; ++round) {
        const qsizetype start = text.indexOf(opening, 0, Qt::CaseInsensitive);
        if (start < 0)
            break;
        const qsizetype innerStart = start + opening.size();
        qsizetype close = -1;
        int depth = 1;
        for (qsizetype i = innerStart; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c == u'(') {
                ++depth;
            } else if (c == u')' && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close < 0)
            break;

        const QStringView inner = platform::trimmedSpaces(QStringView(text).sliced(innerStart, close - innerStart));
        if (!inner.startsWith(u"--"))
            break;
        const qsizetype comma = inner.indexOf(u',');
        const QStringView name = comma < 0 ? inner : platform::trimmedSpaces(inner.first(comma));

        QString replacement;
        if (const auto found = variables.constFind(name.toString()); found != variables.cend())
            replacement = found.value();
        else if (comma >= 0)
            replacement = platform::trimmedSpaces(inner.sliced(comma + 1)).toString();
        else
            break;

        text.replace(start, close + 1 - start, replacement);
        if (replacement.contains(opening, Qt::CaseInsensitive))
            break;
    }
    return text;
}

} // namespace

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

std::optional<QString> CSSRuleset::value(QStringView name) const
{
    if (const DeclarationBlock *block = readDeclarations()) {
        const qsizetype index = block->indexOfName(name);
        if (index < 0)
            return std::nullopt;
        return textOf(block->valueAt(index), block->isAscii());
    }
    for (const CSSProperty &property : heldProperties()) {
        if (equalLowerCased(property.name, name))
            return property.value;
    }
    return std::nullopt;
}

QString CSSRuleset::resolveVars(const QString &value, const CSSVariables &variables, int depth)
{
    // Only a lower-case "var(" starts substitution; once started, references
    // are found whatever their letter case.
    if (depth >= maximumVarDepth || !value.contains(QStringLiteral("var(")))
        return value;
    return resolveVars(substituteOneLevel(value, variables), variables, depth + 1);
}

std::optional<Color> CSSRuleset::resolvedBackgroundColor(const CSSVariables &variables) const
{
    std::optional<QString> declared = value(u"background-color");
    if (!declared)
        declared = value(u"background");
    if (!declared)
        return std::nullopt;
    return Color::fromCssString(resolveVars(*declared, variables));
}

std::optional<Color> CSSRuleset::resolvedTextColor(const CSSVariables &variables) const
{
    const std::optional<QString> declared = value(u"color");
    if (!declared)
        return std::nullopt;
    return Color::fromCssString(resolveVars(*declared, variables));
}

double CSSRuleset::resolvedBorderRadius(const CSSVariables &variables) const
{
    const std::optional<QString> declared = value(u"border-radius");
    if (!declared)
        return 0.0;
    const std::optional<double> length = cssLength(resolveVars(*declared, variables));
    if (!length)
        return 0.0;
    return std::min(*length, maximumBorderRadius);
}

QFont::Weight CSSRuleset::resolvedFontWeight(const CSSVariables &variables) const
{
    const std::optional<QString> declared = value(u"font-weight");
    if (!declared)
        return QFont::Normal;
    const QString weight = resolveVars(*declared, variables).toLower();

    struct Name
    {
        QStringView text;
        QFont::Weight weight;
    };
    // CSS names the numeric weights: 100 is thin, 200 extra-light.
    static constexpr Name names[] = {
        {u"bold", QFont::Bold},   {u"700", QFont::Bold},       {u"800", QFont::ExtraBold},
        {u"900", QFont::Black},   {u"600", QFont::DemiBold},   {u"semibold", QFont::DemiBold},
        {u"500", QFont::Medium},  {u"medium", QFont::Medium},  {u"300", QFont::Light},
        {u"light", QFont::Light}, {u"200", QFont::ExtraLight}, {u"100", QFont::Thin},
        {u"thin", QFont::Thin},
    };
    for (const Name &name : names) {
        if (weight == name.text)
            return name.weight;
    }
    return QFont::Normal;
}

std::optional<double> CSSRuleset::cssLength(QStringView text)
{
    QString number = text.toString();
    number.remove(QStringLiteral("px"));
    number.remove(QStringLiteral("rem"));
    number.remove(QStringLiteral("em"));
    const QStringView trimmed = platform::trimmedSpaces(number);

    // [sign] (digits [. digits] | . digits) [(e|E) [sign] digits], ASCII
    // only. Checked here rather than left to toDouble(), which would also
    // take "inf", "nan" and surrounding line breaks.
    const qsizetype size = trimmed.size();
    qsizetype i = 0;
    const auto at = [&](char16_t a, char16_t b = 0) {
        return i < size && (trimmed[i].unicode() == a || (b != 0 && trimmed[i].unicode() == b));
    };
    const auto skipDigits = [&] {
        const qsizetype from = i;
        while (i < size && trimmed[i].unicode() >= u'0' && trimmed[i].unicode() <= u'9')
            ++i;
        return i - from;
    };
    if (at(u'+', u'-'))
        ++i;
    qsizetype digits = skipDigits();
    if (at(u'.')) {
        ++i;
        digits += skipDigits();
    }
    if (digits == 0)
        return std::nullopt;
    if (at(u'e', u'E')) {
        ++i;
        if (at(u'+', u'-'))
            ++i;
        if (skipDigits() == 0)
            return std::nullopt;
    }
    if (i != size)
        return std::nullopt;

    // The text is a well-formed number, so toDouble() can only object to its
    // range: a number too large for a double comes back infinite and is
    // refused rather than handed to a painter; one too small comes back as
    // zero, the double nearest to it.
    const double value = trimmed.toDouble();
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace velorin::model
