#include "RulesetLocator.h"

#include "RulesetMerge.h"

#include "model/CSSParser.h"
#include "platform/Lists.h"
#include "platform/Text.h"

#include <algorithm>
#include <utility>

namespace velorin::code {

using model::CSSRulesetSource;

RulesetLocator::RulesetLocator(model::CSSRulesetList rulesets, QList<CSSRulesetSource> sources)
    : m_rulesets(std::move(rulesets))
    , m_sources(std::move(sources))
{
    // Resizing a list shared with the reading it came from would copy it
    // whole, also to the same size.
    if (m_sources.size() != m_rulesets.size())
        m_sources.resize(m_rulesets.size());
}

RulesetLocator RulesetLocator::forText(QStringView text, const model::CSSRulesetList &rulesets)
{
    return RulesetLocator(rulesets, sourcesFor(text, shapesOf(rulesets)));
}

QList<RulesetLocator::Shape> RulesetLocator::shapesOf(const model::CSSRulesetList &rulesets)
{
    QList<Shape> shapes;
    shapes.reserve(rulesets.size());
    for (const model::CSSRulesetPtr &ruleset : rulesets)
        shapes.append(shapeOf(*ruleset));
    return shapes;
}

RulesetLocator::Shape RulesetLocator::shapeOf(const model::CSSRuleset &ruleset)
{
    return Shape{ruleset.selector(), ruleset.propertyNames()};
}

QList<CSSRulesetSource> RulesetLocator::sourcesFor(QStringView text, const QList<Shape> &shapes)
{
    return read(text, shapes).sources;
}

RulesetLocator::Reading RulesetLocator::read(QStringView text, const QList<Shape> &shapes)
{
    // The rulesets read here are compared and dropped.
    const model::UnobservedWrites scratch;
    model::CSSParser::ParseWithSources parsed = model::CSSParser::parseFullWithSources(text);
    // Paired as the merge pairs: each parsed ruleset takes the first ruleset
    // of its selector not taken yet.
    QStringList selectors;
    selectors.reserve(shapes.size());
    for (const Shape &shape : shapes)
        selectors.append(shape.selector);
    const QList<qsizetype> pairing = pairRulesets(selectors, parsed.result.rulesets);
    Reading reading;
    reading.sources.resize(shapes.size());
    for (qsizetype i = 0; i < pairing.size(); ++i) {
        if (pairing[i] < 0)
            continue;
        CSSRulesetSource &source = reading.sources[pairing[i]];
        source = std::move(parsed.sources[i]);
        const QStringList &own = shapes[pairing[i]].propertyNames;
        const auto &read = parsed.result.rulesets[i]->properties();
        bool sameNames = own.size() == read.size() && source.declarationStarts.size() == own.size();
        for (qsizetype k = 0; sameNames && k < own.size(); ++k)
            sameNames = own[k] == read[k].name;
        if (!sameNames)
            source.declarationStarts.clear();
    }
    // The shapes matched in order, each by the first rule read after the
    // last one matched that has its selector; the counts of the ends are
    // then those of the shapes read before them.
    const model::CSSRulesetList &rulesets = parsed.result.rulesets;
    QList<qsizetype> matchedBefore(rulesets.size() + 1, 0);
    qsizetype matched = 0;
    for (qsizetype i = 0; i < rulesets.size(); ++i) {
        matchedBefore[i] = matched;
        if (matched < shapes.size() && platform::canonicallyEqual(rulesets[i]->selector(), shapes[matched].selector))
            ++matched;
    }
    matchedBefore[rulesets.size()] = matched;
    reading.alignsWithShapes = matched == shapes.size();
    if (reading.alignsWithShapes) {
        reading.statementEnds = std::move(parsed.statementEnds);
        for (model::CSSParser::StatementEnd &end : reading.statementEnds)
            end.rulesetCount = matchedBefore[end.rulesetCount];
    }
    return reading;
}

namespace {

void shifted(CSSRulesetSource &source, qsizetype shift)
{
    if (shift == 0)
        return;
    for (qsizetype *offset : {&source.selectorStart, &source.selectorEnd, &source.bodyStart, &source.bodyEnd}) {
        if (*offset >= 0)
            *offset += shift;
    }
    for (qsizetype &start : source.declarationStarts)
        start += shift;
}

} // namespace

void RulesetLocator::takeEditedStatements(model::CSSRulesetList rulesets, qsizetype from, qsizetype oldTo,
                                          QList<CSSRulesetSource> editedSources, qsizetype textStart, qsizetype shift)
{
    m_owed.startAt(oldTo, m_sources.size(), [this](qsizetype first, qsizetype end, qsizetype by) {
        for (qsizetype i = first; i < end; ++i)
            shifted(m_sources[i], by);
    });
    for (CSSRulesetSource &source : editedSources)
        shifted(source, textStart);
    // An edit that leaves the count of rulesets as it was (most keystrokes)
    // moves nothing after the edited statements.
    const qsizetype count = editedSources.size();
    platform::replaceStretch(m_sources, from, oldTo - from, std::move(editedSources));
    m_owed.moveStart(count - (oldTo - from));
    m_owed.add(shift);
    m_rulesets = std::move(rulesets);
    m_sources.resize(m_rulesets.size());
}

qsizetype RulesetLocator::placeOf(qsizetype stored, qsizetype index) const
{
    return stored < 0 ? stored : stored + m_owed.at(index);
}

qsizetype RulesetLocator::indexOf(const model::RulesetId &rulesetId) const
{
    for (qsizetype i = 0; i < m_rulesets.size(); ++i) {
        if (m_rulesets[i]->id() == rulesetId)
            return i;
    }
    return -1;
}

std::optional<qsizetype> RulesetLocator::rulesetStart(const model::RulesetId &rulesetId) const
{
    const qsizetype i = indexOf(rulesetId);
    if (i < 0 || !m_sources[i].isBlock())
        return std::nullopt;
    return placeOf(m_sources[i].selectorStart, i);
}

std::optional<qsizetype> RulesetLocator::declarationLineStart(const TextReader &text, const model::RulesetId &rulesetId,
                                                              const model::DeclarationId &propertyId) const
{
    const qsizetype i = indexOf(rulesetId);
    if (i < 0 || !m_sources[i].isBlock())
        return std::nullopt;
    const auto &properties = m_rulesets[i]->properties();
    const auto &starts = m_sources[i].declarationStarts;
    for (qsizetype k = 0; k < properties.size() && k < starts.size(); ++k) {
        if (properties[k].id != propertyId)
            continue;
        const qsizetype start = placeOf(starts[k], i);
        if (start < 0 || start > text.length())
            return std::nullopt;
        return text.lineAround(start).start;
    }
    return std::nullopt;
}

QList<std::pair<qsizetype, CSSRulesetSource>> RulesetLocator::sourcesAround(qsizetype offset) const
{
    QList<std::pair<qsizetype, CSSRulesetSource>> around;
    for (qsizetype i = 0; i < m_sources.size() && i < m_rulesets.size(); ++i) {
        const CSSRulesetSource &source = m_sources[i];
        const qsizetype stored = offset - m_owed.at(i);
        if (!source.isBlock() || source.selectorStart > stored || stored > source.bodyEnd)
            continue;
        CSSRulesetSource placed = source;
        for (qsizetype *place : {&placed.selectorStart, &placed.selectorEnd, &placed.bodyStart, &placed.bodyEnd})
            *place = placeOf(*place, i);
        for (qsizetype &place : placed.declarationStarts)
            place = placeOf(place, i);
        around.append({i, std::move(placed)});
    }
    return around;
}

tabs::CodeCaretPlace RulesetLocator::placeAt(const TextReader &text, qsizetype offset) const
{
    if (text.length() == 0 || offset < 0 || offset > text.length())
        return {};
    // Blocks nest or stand apart, so of those that hold the offset the one
    // that begins last is the innermost.
    qsizetype best = -1;
    qsizetype bestStart = -1;
    for (qsizetype i = 0; i < m_sources.size(); ++i) {
        const CSSRulesetSource &source = m_sources[i];
        const qsizetype stored = offset - m_owed.at(i);
        if (!source.isBlock() || source.selectorStart > stored || stored > source.bodyEnd)
            continue;
        if (const qsizetype start = placeOf(source.selectorStart, i); best < 0 || start > bestStart) {
            best = i;
            bestStart = start;
        }
    }
    if (best < 0)
        return {};
    tabs::CodeCaretPlace place;
    place.rulesetId = m_rulesets[best]->id();

    const auto [lineStart, lineEnd] = text.lineAround(offset);
    const auto &properties = m_rulesets[best]->properties();
    const auto &starts = m_sources[best].declarationStarts;
    for (qsizetype k = 0; k < properties.size() && k < starts.size(); ++k) {
        if (const qsizetype start = placeOf(starts[k], best); start >= lineStart && start <= lineEnd) {
            place.propertyId = properties[k].id;
            break;
        }
    }
    return place;
}

} // namespace velorin::code
