#include "CSSParser.h"

#include "DocumentParser.h"
#include "ParallelParse.h"
#include "ParseSource.h"
#include "UnobservedWrites.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

// The reading is split in units of its own, all in CSSParser::detail:
// DocumentParser (the document level: rules, @media blocks, at-rules, text
// kept as written), BodyParser (the body of one rule), Utf8Offsets (places in
// the UTF-8 source), ParserText (trimming and comment helpers), RulesetStore
// (room for the rules of one reading), ParseSource (the UTF-8 source itself)
// and ParallelParse (a long text read in sections on several threads).

namespace velorin::model::CSSParser {

using namespace detail;

namespace {

// rulesTogether: whether the rules share one store (see RulesetStore).
CSSParseResult parse(QStringView text, bool rulesTogether, SourceRecorder *sources, QList<StatementEnd> *statementEnds,
                     Bodies bodies = Bodies::PlainInOnePass)
{
    if (rulesTogether && !sources && !statementEnds && bodies == Bodies::PlainInOnePass) {
        const qsizetype most = std::min<qsizetype>(platform::parallelWidth(), text.size() / MinSectionSize);
        if (most > 1) {
            if (std::optional<CSSParseResult> inSections = parseInSections(text, sectionStarts(text, most)))
                return std::move(*inSections);
        }
    }
    // The rules are new: no value derived from the model can be of them
    // yet, and whoever puts them into a file advances the revision then.
    const UnobservedWrites unobserved;
    // The places of the units outside ASCII are noted while the text is
    // encoded, rather than looked for again.
    WideUnitPlaces wide;
    wide.most = Utf8Offsets::mostWideUnits(text.size());
    const SourceTextPtr source(sourceOf(text, &wide));
    const qsizetype expected = expectedRulesets(text);
    std::shared_ptr<RulesetStore> store;
    if (rulesTogether)
        store = std::make_shared<RulesetStore>(expected);
    CSSParseResult result = DocumentParser(text, source.get(), std::move(store), expected, sources, statementEnds,
                                           std::nullopt, bodies, &wide)
                                .parse();
    if (source)
        result.utf8 = source->bytes();
    return result;
}

} // namespace

CSSParseResult parseFull(QStringView text)
{
    return parse(text, true, nullptr, nullptr);
}

CSSParseResult parseFullInSections(QStringView text, std::span<const qsizetype> starts)
{
    Q_ASSERT(!starts.empty() && starts.front() == 0 && std::is_sorted(starts.begin(), starts.end()));
    Q_ASSERT(std::adjacent_find(starts.begin(), starts.end()) == starts.end() && starts.back() <= text.size());
    if (std::optional<CSSParseResult> inSections = parseInSections(text, starts))
        return std::move(*inSections);
    return parse(text, true, nullptr, nullptr);
}

CSSParseResult parseFullTokenByToken(QStringView text)
{
    return parse(text, true, nullptr, nullptr, Bodies::TokenByToken);
}

namespace {

std::optional<ParseWithSources> parseWithSourcesInSections(QStringView text, std::span<const qsizetype> starts)
{
    SectionPlaces places;
    std::optional<CSSParseResult> inSections = parseInSections(text, starts, &places);
    if (!inSections)
        return std::nullopt;
    return ParseWithSources{std::move(*inSections), std::move(places.sources), std::move(places.statementEnds)};
}

ParseWithSources parseWithSourcesWhole(QStringView text)
{
    SourceRecorder recorded;
    ParseWithSources parsed;
    parsed.result = parse(text, false, &recorded, &parsed.statementEnds);
    parsed.sources = DocumentParser::sourcesOf(parsed.result.rulesets, recorded);
    return parsed;
}

} // namespace

ParseWithSources parseFullWithSources(QStringView text, Threads threads)
{
    const qsizetype most = threads == Threads::CallingOnly
        ? 1
        : std::min<qsizetype>(platform::parallelWidth(), text.size() / MinSectionSize);
    if (most > 1) {
        if (std::optional<ParseWithSources> inSections = parseWithSourcesInSections(text, sectionStarts(text, most)))
            return std::move(*inSections);
    }
    return parseWithSourcesWhole(text);
}

ParseWithSources parseFullWithSourcesInSections(QStringView text, std::span<const qsizetype> starts)
{
    Q_ASSERT(!starts.empty() && starts.front() == 0 && std::is_sorted(starts.begin(), starts.end()));
    Q_ASSERT(std::adjacent_find(starts.begin(), starts.end()) == starts.end() && starts.back() <= text.size());
    if (std::optional<ParseWithSources> inSections = parseWithSourcesInSections(text, starts))
        return std::move(*inSections);
    return parseWithSourcesWhole(text);
}

} // namespace velorin::model::CSSParser
