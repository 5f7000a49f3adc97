#include "ParallelParse.h"

#include "DocumentParser.h"
#include "ParseSource.h"
#include "UnobservedWrites.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace velorin::model::CSSParser::detail {

namespace {

// How far likelyStatementEnd() looks for the end of a line.
constexpr qsizetype LikelyEndSearch = 16 * 1024;

// A place near from where a top-level statement is likely to end: after a
// "}" at the start of a line or before a line that starts with neither a
// space nor another "}", as rules are laid out, or after two in a row, as a
// minified @media block or nested rule ends; in a long line, after the
// first "}". Only a guess: the sections read from there are checked against
// the reading of the text before them.
qsizetype likelyStatementEnd(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    const qsizetype first = text.indexOf(u'}', from);
    for (qsizetype brace = first; brace >= 0; brace = text.indexOf(u'}', brace + 1)) {
        if (brace - first > LikelyEndSearch)
            return first + 1; // minified: any "}" then
        const qsizetype after = brace + 1;
        if ((brace > 0 && text[brace - 1] == u'\n') || (after < size && text[after] == u'}'))
            return after + (after < size && text[after] == u'}');
        qsizetype next = after;
        while (next < size && (text[next] == u'\n' || text[next] == u'\r'))
            ++next;
        if (next > after && next < size && text[next] != u' ' && text[next] != u'\t' && text[next] != u'}')
            return after;
    }
    return size;
}

// The parts the sections starting at starts make, with the UTF-8 offset of
// each, and the size of the whole text in UTF-8; nothing when UTF-8 does not
// hold some section exactly.
struct Parts
{
    std::vector<TextPart> parts;
    qsizetype utf8Size = 0;
};

std::optional<Parts> partsOf(QStringView text, std::span<const qsizetype> starts)
{
    Parts result;
    result.parts.reserve(starts.size());
    for (size_t section = 0; section < starts.size(); ++section)
        result.parts.push_back(
            TextPart{starts[section], 0, section + 1 < starts.size() ? starts[section + 1] : text.size()});
    for (TextPart &part : result.parts) {
        part.utf8From = result.utf8Size;
        const std::optional<qsizetype> size = model::utf8Size(text.sliced(part.from, part.end - part.from));
        if (!size)
            return std::nullopt;
        result.utf8Size += *size;
    }
    return result;
}

// The reading of one section. Each on cache lines of its own: the readings
// write to their sections all the time, and a line two threads write to goes
// back and forth between their cores.
struct alignas(128) Section
{
    SourceTextPtr source;
    QList<StatementEnd> ends;
    SourceRecorder places; // when places are asked for
    std::optional<DocumentParser> parser;
};

// Reads every part on a thread of its own, each up to its end (a reading
// stops at the end of the statement it is in); with places, recording them.
std::vector<Section> readSections(QStringView text, const QByteArray &utf8, const std::vector<TextPart> &parts,
                                  bool withPlaces)
{
    std::vector<Section> sections(parts.size());
    platform::forEachInParallel(int(parts.size()), [&](int index) {
        const UnobservedWrites unobserved; // as in a whole reading, on this thread
        Section &section = sections[index];
        const TextPart part = parts[index];
        // The bytes are shared; the room for blocks and the numbers of
        // @media conditions are this section's own.
        section.source.reset(SourceText::create(utf8));
        const qsizetype expected = expectedRulesets(text.sliced(part.from, part.end - part.from));
        std::shared_ptr<RulesetStore> store;
        if (!withPlaces)
            store = std::make_shared<RulesetStore>(expected);
        section.parser.emplace(text, section.source.get(), std::move(store), expected,
                               withPlaces ? &section.places : nullptr, &section.ends, part);
        if (index == 0)
            section.parser->readUntil(part.end);
        else
            section.parser->readGuessedSectionUntil(part.end);
    });
    return sections;
}

// The rules of the result: of each reading taken, those in [from, to), read
// in the text from just after start up to end (both statement ends, or the
// text's ends).
struct Run
{
    Section *section;
    qsizetype from;
    qsizetype to;
    qsizetype start;
    qsizetype end;
};

// Where two readings meet: a statement end both saw, and the rulesets each
// read before it.
struct Meeting
{
    qsizetype offset;
    qsizetype readingCount;
    qsizetype nextCount;
};

// Where the reading going on meets the next section's, which starts at
// nextPart; the reading reads on (up to the next section's end) until it
// finds one. checked: how many of its ends were looked at already.
std::optional<Meeting> meetingOf(Section &reading, const Section &next, TextPart nextPart, qsizetype &checked)
{
    std::optional<Meeting> meeting;
    for (;;) {
        for (; checked < reading.ends.size() && !meeting; ++checked) {
            const StatementEnd end = reading.ends[checked];
            if (end.offset == nextPart.from) {
                meeting.emplace(Meeting{end.offset, end.rulesetCount, 0});
            } else if (end.offset > nextPart.from) {
                const auto found =
                    std::lower_bound(next.ends.begin(), next.ends.end(), end.offset,
                                     [](const StatementEnd &known, qsizetype offset) { return known.offset < offset; });
                if (found != next.ends.end() && found->offset == end.offset)
                    meeting.emplace(Meeting{end.offset, end.rulesetCount, found->rulesetCount});
            }
        }
        if (meeting || !reading.parser->readToStatementEnd(nextPart.end))
            return meeting;
    }
}

// Joins the readings of sections: each one is taken up to where it meets the
// next that it does not read through; the last reads on to the end of text.
std::vector<Run> joinedRuns(QStringView text, std::vector<Section> &sections, const std::vector<TextPart> &parts)
{
    std::vector<Run> runs;
    Section *reading = &sections[0]; // the section whose reading goes on
    qsizetype from = 0;
    qsizetype start = -1;
    qsizetype checked = 0; // of reading->ends
    for (size_t index = 1; index < sections.size(); ++index) {
        const std::optional<Meeting> meeting = meetingOf(*reading, sections[index], parts[index], checked);
        if (!meeting)
            continue; // the reading went on through the next section
        runs.push_back(Run{reading, from, meeting->readingCount, start, meeting->offset});
        reading = &sections[index];
        from = meeting->nextCount;
        start = meeting->offset;
        checked = 0;
    }
    DocumentParser &last = *reading->parser;
    last.readUntil(text.size());
    last.closeAtEnd();
    runs.push_back(Run{reading, from, last.rulesets().size(), start, text.size()});
    return runs;
}

// The places of the rulesets of the runs, in the result's order, and the
// statement ends each reading saw in its run, counted as in the result.
// Each run's places are looked up on a thread of their own.
void joinPlaces(const std::vector<Run> &runs, qsizetype total, SectionPlaces &places)
{
    std::vector<qsizetype> firsts; // where each run's rulesets begin in the result
    firsts.reserve(runs.size());
    qsizetype first = 0;
    for (const Run &run : runs) {
        firsts.push_back(first);
        first += run.to - run.from;
        for (const StatementEnd &end : std::as_const(run.section->ends)) {
            if (end.offset > run.start && end.offset <= run.end)
                places.statementEnds.append(StatementEnd{end.offset, end.rulesetCount - run.from + firsts.back()});
        }
    }
    places.sources.resize(total);
    CSSRulesetSource *sources = places.sources.data();
    platform::forEachInParallel(int(runs.size()), [&](int index) {
        const Run &run = runs[index];
        const CSSRulesetList &rulesets = run.section->parser->rulesets();
        CSSRulesetSource *into = sources + firsts[index];
        for (qsizetype i = run.from; i < run.to; ++i)
            *into++ = run.section->places.value(rulesets[i].get());
    });
}

} // namespace

std::vector<qsizetype> sectionStarts(QStringView text, qsizetype most)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype section = 1; section < most; ++section) {
        const qsizetype start = likelyStatementEnd(text, std::max(text.size() * section / most, starts.back()));
        if (start >= text.size())
            break;
        if (start > starts.back())
            starts.push_back(start);
    }
    return starts;
}

std::optional<CSSParseResult> parseInSections(QStringView text, std::span<const qsizetype> starts,
                                              SectionPlaces *places)
{
    if (starts.size() < 2 || text.size() > MaxSourceUnits)
        return std::nullopt;
    const std::optional<Parts> parts = partsOf(text, starts);
    if (!parts)
        return std::nullopt;
    const QByteArray utf8 = encodeUtf8(text, parts->utf8Size);
    std::vector<Section> sections = readSections(text, utf8, parts->parts, places != nullptr);

    const UnobservedWrites unobserved;
    const std::vector<Run> runs = joinedRuns(text, sections, parts->parts);
    CSSParseResult result;
    qsizetype total = 0;
    for (const Run &run : runs)
        total += run.to - run.from;
    // Looked up by the rulesets' addresses before they are moved.
    if (places)
        joinPlaces(runs, total, *places);
    result.rulesets.reserve(total);
    for (const Run &run : runs) {
        CSSRulesetList &rulesets = run.section->parser->rulesets();
        std::move(rulesets.begin() + run.from, rulesets.begin() + run.to, std::back_inserter(result.rulesets));
    }
    result.headerComments = std::move(sections[0].parser->header());
    result.trailerComments = runs.back().section->parser->trailerComments();
    result.utf8 = utf8;
    return result;
}

} // namespace velorin::model::CSSParser::detail
