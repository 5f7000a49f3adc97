/*
 * Keeps where rulesets and their declarations stand in a text, and answers which of them a place
 * belongs to or where one begins. read() parses a text, pairs the rules found with the shapes
 * (selectors and property names) of known rulesets, and gives one source per shape in the same
 * order, so that one index serves the rulesets and the sources. takeEditedStatements() replaces
 * the sources of the edited statements and only notes in m_owed how far the later ones moved. A
 * stored offset must therefore go through placeOf() before it is held against the text.
 */
#include "RulesetLocator.h"

#include "RulesetMerge.h"

#include "model/CSSParser.h"
#include "platform/Lists.h"
#include "platform/Parallel.h"
#include "platform/Text.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace velorin::code {

using model::CSSRulesetSource;

RulesetLocator::Sources::Sources(const QList<CSSRulesetSource> &sources)
{
    // Counted first so that the one flat list that holds the declaration starts of all sources is
    // reserved once.
    qsizetype starts = 0;
    for (const CSSRulesetSource &source : sources)
        starts += source.declarationStarts.size();
    reserve(sources.size(), starts);
    for (const CSSRulesetSource &source : sources)
        append(source);
}

// The offsets come out as they are stored, without what the locator still owes them:
// sourcesAround() adds that to the copy.
CSSRulesetSource RulesetLocator::Sources::at(qsizetype index) const
{
    const Block &block = m_blocks[index];
    const std::span<const qsizetype> declarationStarts = starts(index);
    return CSSRulesetSource{block.selectorStart, block.selectorEnd, block.bodyStart, block.bodyEnd,
                            QList<qsizetype>(declarationStarts.begin(), declarationStarts.end())};
}

void RulesetLocator::Sources::reserve(qsizetype rulesets, qsizetype starts)
{
    m_blocks.reserve(rulesets);
    m_starts.reserve(starts);
}

// Without withStarts the block is kept but its declarations have no places, as for a rule whose
// declarations do not match those of its shape.
void RulesetLocator::Sources::append(const CSSRulesetSource &source, bool withStarts)
{
    Stored stored;
    static_cast<Block &>(stored) = Block{source.selectorStart, source.selectorEnd, source.bodyStart, source.bodyEnd};
    // Both sizes are read before anything is appended: they are then the place where this source's
    // starts will begin and the index it will have.
    stored.firstStart = storedFirst(m_starts.size(), m_blocks.size());
    m_blocks.append(stored);
    if (withStarts)
        m_starts.append(source.declarationStarts);
}

void RulesetLocator::Sources::resize(qsizetype size)
{
    if (size < m_blocks.size()) {
        // The starts are cut first, since firstOf(size) asks for the first source to be dropped,
        // which must still be there.
        m_starts.resize(firstOf(size));
        m_blocks.resize(size);
        return;
    }
    // Growing adds sources without a place in the text, for rulesets nothing was read for. At an
    // equal size the loop does nothing.
    while (m_blocks.size() < size)
        append(CSSRulesetSource(), false);
}

void RulesetLocator::Sources::shift(qsizetype first, qsizetype end, qsizetype shift)
{
    if (shift == 0 || first >= end)
        return;
    for (qsizetype i = first; i < end; ++i) {
        Block &block = m_blocks[i];
        for (qsizetype *offset : {&block.selectorStart, &block.selectorEnd, &block.bodyStart, &block.bodyEnd}) {
            // A negative offset means that there is no such place. Shifted, it could turn into one
            // that looks real: -1 moved by 5 would read as 4.
            if (*offset >= 0)
                *offset += shift;
        }
    }
    // The starts of neighbouring sources follow each other.
    for (qsizetype k = firstOf(first), last = firstOf(end); k < last; ++k)
        m_starts[k] += shift;
}

// Puts sources in place of the count ones at from. Their offsets are counted from the start of the
// text they were read from, and shift makes them offsets in the whole text.
void RulesetLocator::Sources::replace(qsizetype from, qsizetype count, const QList<CSSRulesetSource> &sources,
                                      qsizetype shift)
{
    // Both bounds are taken while the old blocks and what they owe still stand; the splices below
    // change what firstOf() would answer.
    const qsizetype startsFrom = firstOf(from);
    const qsizetype startsTo = firstOf(from + count);
    // The sources before the stretch hold where their starts begin; those
    // after it owe what the stretch adds or removes (as the places after an
    // edit owe its shift), so that a key that adds a declaration moves none
    // of them.
    m_firstOwed.startAt(from + count, m_blocks.size(), [this](qsizetype first, qsizetype end, qsizetype by) {
        for (qsizetype i = first; i < end; ++i)
            m_blocks[i].firstStart += by;
    });
    QList<Stored> blocks;
    blocks.reserve(sources.size());
    QList<qsizetype> starts;
    for (const CSSRulesetSource &source : sources) {
        Stored stored;
        static_cast<Block &>(stored) =
            Block{source.selectorStart, source.selectorEnd, source.bodyStart, source.bodyEnd};
        // The same rule as in shift(): places move, negative offsets stay as they are.
        for (qsizetype *offset : {&stored.selectorStart, &stored.selectorEnd, &stored.bodyStart, &stored.bodyEnd}) {
            if (*offset >= 0)
                *offset += shift;
        }
        // Written plain, with nothing owed: the new blocks come before the point from which
        // m_firstOwed counts, once moveStart() has moved it past them.
        stored.firstStart = startsFrom + starts.size();
        blocks.append(stored);
        for (const qsizetype start : source.declarationStarts)
            starts.append(start + shift);
    }
    // How many starts the stretch gains. Two sources with 5 starts replaced by one with 6 give
    // moved = 1, while the owing begins one index earlier (1 - 2 = -1), at the first source after
    // the new one.
    const qsizetype moved = starts.size() - (startsTo - startsFrom);
    platform::replaceStretch(m_blocks, from, count, std::move(blocks));
    platform::replaceStretch(m_starts, startsFrom, startsTo - startsFrom, std::move(starts));
    m_firstOwed.moveStart(sources.size() - count);
    m_firstOwed.add(moved);
}

RulesetLocator::RulesetLocator(model::CSSRulesetList rulesets, QList<CSSRulesetSource> sources)
    : RulesetLocator(std::move(rulesets), Sources(sources))
{
}

// Makes the two lists equally long, which the lookups rely on when they use one index for both:
// rulesets too many get sources without a place, sources too many are dropped.
RulesetLocator::RulesetLocator(model::CSSRulesetList rulesets, Sources sources)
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
    return RulesetLocator(rulesets, sourcesFor(text, Shapes::of(rulesets)));
}

// The shapes hold copies of the text they need, so they can be compared with a reading without
// going back to the rulesets.
RulesetLocator::Shapes RulesetLocator::Shapes::of(const model::CSSRulesetList &rulesets)
{
    Shapes shapes;
    shapes.reserve(rulesets.size());
    for (const model::CSSRulesetPtr &ruleset : rulesets)
        shapes.append(*ruleset);
    return shapes;
}

void RulesetLocator::Shapes::reserve(qsizetype rulesets)
{
    m_selectorEnds.reserve(rulesets);
    m_rulesetNameEnds.reserve(rulesets);
}

// All selectors run together in one string and all names in another, each with the list of where
// its pieces end. The selectors "a" and ".bc" make "a.bc" with the ends 1 and 4.
void RulesetLocator::Shapes::append(const model::CSSRuleset &ruleset)
{
    m_selectors.append(ruleset.selector());
    m_selectorEnds.append(m_selectors.size());
    for (const QString &name : ruleset.propertyNames()) {
        m_names.append(name);
        m_nameEnds.append(m_names.size());
    }
    // Counts names, not characters: the total so far is where the next ruleset's names begin in
    // m_nameEnds, also when this one has none.
    m_rulesetNameEnds.append(m_nameEnds.size());
}

void RulesetLocator::Shapes::clear()
{
    *this = Shapes();
}

QStringView RulesetLocator::Shapes::selector(qsizetype index) const
{
    // A piece begins where the one before it ends, the first at 0. With the ends 1 and 4, index 1
    // is the 3 characters from 1.
    const qsizetype start = index == 0 ? 0 : m_selectorEnds[index - 1];
    return QStringView(m_selectors).sliced(start, m_selectorEnds[index] - start);
}

QStringView RulesetLocator::Shapes::propertyName(qsizetype index, qsizetype k) const
{
    // The name's number among the names of all rulesets, since m_nameEnds runs on from one ruleset
    // to the next.
    const qsizetype name = nameStart(index) + k;
    const qsizetype start = name == 0 ? 0 : m_nameEnds[name - 1];
    return QStringView(m_names).sliced(start, m_nameEnds[name] - start);
}

RulesetLocator::Sources RulesetLocator::sourcesFor(QStringView text, const Shapes &shapes)
{
    return read(text, shapes).sources;
}

// Reads text and gives a source for each shape, in the order of the shapes. Rules that pair with
// no shape are left out. The statement ends are handed on only when every shape was found in
// order, as their ruleset counts would otherwise not fit the shapes.
RulesetLocator::Reading RulesetLocator::read(QStringView text, const Shapes &shapes, model::CSSParser::Threads threads)
{
    // The rulesets read here are compared and dropped.
    const model::UnobservedWrites scratch;
    model::CSSParser::ParseWithSources parsed = model::CSSParser::parseFullWithSources(text, threads);
    // Paired as the merge pairs: each parsed ruleset takes the first ruleset
    // of its selector not taken yet.
    const QList<qsizetype> pairing = pairRulesets(
        shapes.size(), [&](qsizetype index) { return shapes.selector(index); }, parsed.result.rulesets);
    // The rule read for each shape, and whether its declarations count.
    struct Paired
    {
        // Stays -1 for a shape that no rule in the text pairs with; it gets an empty source below,
        // so that the indexes still agree.
        qsizetype read = -1;
        bool sameNames = false;
    };
    QList<Paired> paired(shapes.size());
    // Compared a slice at a time, on several threads where the reading may
    // use them: a large file's rules are many, each in memory of its own.
    // No two rules read pair with the same shape.
    constexpr qsizetype Slice = 16 * 1024;
    // Read through const references, as a QList that is not const may detach when it is indexed,
    // which must not happen on several threads at once.
    const QList<CSSRulesetSource> &readSources = parsed.sources;
    const model::CSSRulesetList &readRulesets = parsed.result.rulesets;
    // data() detaches the list here, once, before the slices write through the pointer.
    Paired *const pairs = paired.data();
    // Rounded up, so that a last, shorter slice counts: 20000 pairings make 2 slices, the second
    // from 16384 to 20000. Each slice adds to its own element, which needs no lock.
    std::vector<qsizetype> startsOfSlice(size_t((pairing.size() + Slice - 1) / Slice), 0);
    const auto compareSlice = [&](int slice) {
        const qsizetype end = std::min(pairing.size(), (slice + 1) * Slice);
        for (qsizetype i = slice * Slice; i < end; ++i) {
            if (pairing[i] < 0)
                continue;
            const CSSRulesetSource &source = readSources[i];
            const qsizetype own = shapes.propertyCount(pairing[i]);
            const QList<model::CSSProperty> &read = readRulesets[i]->properties();
            // Starts are matched to declarations by position alone, so they are of use only when
            // count, names and order all agree. One name that differs drops the starts of the
            // whole rule, while its block keeps its place.
            bool sameNames = own == read.size() && source.declarationStarts.size() == own;
            for (qsizetype k = 0; sameNames && k < own; ++k)
                sameNames = shapes.propertyName(pairing[i], k) == read[k].name;
            pairs[pairing[i]] = Paired{i, sameNames};
            if (sameNames)
                startsOfSlice[slice] += source.declarationStarts.size();
        }
    };
    if (threads == model::CSSParser::Threads::IdleToo) {
        platform::forEachInParallel(int(startsOfSlice.size()), compareSlice);
    } else {
        for (int slice = 0; slice < int(startsOfSlice.size()); ++slice)
            compareSlice(slice);
    }
    const qsizetype starts = std::accumulate(startsOfSlice.begin(), startsOfSlice.end(), qsizetype(0));
    Reading reading;
    // The exact number of starts that will be appended: those of the rules with sameNames, added
    // up over the slices.
    reading.sources.reserve(shapes.size(), starts);
    for (const Paired &pair : paired) {
        if (pair.read < 0)
            reading.sources.append(CSSRulesetSource());
        else
            reading.sources.append(parsed.sources[pair.read], pair.sameNames);
    }
    // A text read back rule for rule as the shapes stand (the text as the
    // model wrote it, most often) has its ends counted as the shapes are.
    qsizetype inOwnPlace = 0;
    while (inOwnPlace < pairing.size() && pairing[inOwnPlace] == inOwnPlace)
        ++inOwnPlace;
    // Both sizes are needed: a text with one more rule after those of the shapes also pairs each
    // shape in its own place, but its ends may count that rule.
    if (inOwnPlace == shapes.size() && pairing.size() == shapes.size()) {
        reading.alignsWithShapes = true;
        reading.statementEnds = std::move(parsed.statementEnds);
        return reading;
    }
    // Else the shapes matched in order, each by the first rule read after
    // the last one matched that has its selector; the counts of the ends
    // are then those of the shapes read before them.
    const model::CSSRulesetList &rulesets = parsed.result.rulesets;
    // One element more than there are rules, since an end may count all of them. With the shapes
    // A, B and the rules A, X, B it becomes 0, 1, 1, 2: an end after X, which counted 2 rules,
    // then counts 1 shape.
    QList<qsizetype> matchedBefore(rulesets.size() + 1, 0);
    qsizetype matched = 0;
    for (qsizetype i = 0; i < rulesets.size(); ++i) {
        matchedBefore[i] = matched;
        if (matched < shapes.size() && platform::canonicallyEqual(rulesets[i]->selector(), shapes.selector(matched)))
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

// Takes the rulesets as they are after an edit that replaced those from from up to oldTo.
// editedSources are counted from textStart, and shift is how far the text after them moved.
void RulesetLocator::takeEditedStatements(model::CSSRulesetList rulesets, qsizetype from, qsizetype oldTo,
                                          QList<CSSRulesetSource> editedSources, qsizetype textStart, qsizetype shift)
{
    // Must come before the replacement, as oldTo and the indexes the callback gets are those of
    // the old sources.
    m_owed.startAt(oldTo, m_sources.size(),
                   [this](qsizetype first, qsizetype end, qsizetype by) { m_sources.shift(first, end, by); });
    // An edit that leaves the count of rulesets as it was (most keystrokes)
    // moves nothing after the edited statements.
    const qsizetype count = editedSources.size();
    m_sources.replace(from, oldTo - from, editedSources, textStart);
    // From here on the indexes are the new ones. Statements 3 and 4 (oldTo 5) replaced by three
    // sources move the start of the owing from 5 to 6, and shift is then owed by the sources from
    // 6 on.
    m_owed.moveStart(count - (oldTo - from));
    m_owed.add(shift);
    m_rulesets = std::move(rulesets);
    // Restores one source per ruleset, should the new list not be as long as the spliced sources.
    m_sources.resize(m_rulesets.size());
}

// Turns a stored offset of the source at index into one in the text as it is now. A negative
// offset stays negative, so callers can still tell that there is no place.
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
    if (i < 0 || !m_sources.block(i).isBlock())
        return std::nullopt;
    return placeOf(m_sources.block(i).selectorStart, i);
}

std::optional<qsizetype> RulesetLocator::declarationLineStart(const TextReader &text, const model::RulesetId &rulesetId,
                                                              const model::DeclarationId &propertyId) const
{
    const qsizetype i = indexOf(rulesetId);
    if (i < 0 || !m_sources.block(i).isBlock())
        return std::nullopt;
    const auto &properties = m_rulesets[i]->properties();
    const std::span<const qsizetype> starts = m_sources.starts(i);
    // Bounded by both lists, since a ruleset whose declarations did not match those read has no
    // starts.
    for (qsizetype k = 0; k < properties.size() && k < qsizetype(starts.size()); ++k) {
        if (properties[k].id != propertyId)
            continue;
        const qsizetype start = placeOf(starts[k], i);
        // Checked against the text given, which may be shorter than the place reaches.
        if (start < 0 || start > text.length())
            return std::nullopt;
        return text.lineAround(start).start;
    }
    return std::nullopt;
}

// Gives every block that holds offset, both its ends included, with its index and with offsets
// that are already placed in the text.
QList<std::pair<qsizetype, CSSRulesetSource>> RulesetLocator::sourcesAround(qsizetype offset) const
{
    QList<std::pair<qsizetype, CSSRulesetSource>> around;
    for (qsizetype i = 0; i < m_sources.size() && i < m_rulesets.size(); ++i) {
        const Sources::Block &source = m_sources.block(i);
        // What is owed is taken off the offset once instead of added to each bound: with 10 owed,
        // offset 50 is compared as 40.
        const qsizetype stored = offset - m_owed.at(i);
        if (!source.isBlock() || source.selectorStart > stored || stored > source.bodyEnd)
            continue;
        CSSRulesetSource placed = m_sources.at(i);
        for (qsizetype *place : {&placed.selectorStart, &placed.selectorEnd, &placed.bodyStart, &placed.bodyEnd})
            *place = placeOf(*place, i);
        for (qsizetype &place : placed.declarationStarts)
            place = placeOf(place, i);
        around.append({i, std::move(placed)});
    }
    return around;
}

// Gives an empty place when no block holds the offset, and one with a ruleset only when no known
// declaration begins on the offset's line.
tabs::CodeCaretPlace RulesetLocator::placeAt(const TextReader &text, qsizetype offset) const
{
    if (text.length() == 0 || offset < 0 || offset > text.length())
        return {};
    // Blocks nest or stand apart, so of those that hold the offset the one
    // that begins last is the innermost.
    qsizetype best = -1;
    qsizetype bestStart = -1;
    for (qsizetype i = 0; i < m_sources.size(); ++i) {
        const Sources::Block &source = m_sources.block(i);
        const qsizetype stored = offset - m_owed.at(i);
        if (!source.isBlock() || source.selectorStart > stored || stored > source.bodyEnd)
            continue;
        // Starts are compared as placed, since two sources may owe different shifts and their
        // stored offsets are then not comparable.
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
    const std::span<const qsizetype> starts = m_sources.starts(best);
    for (qsizetype k = 0; k < properties.size() && k < qsizetype(starts.size()); ++k) {
        // The declaration is chosen by line, not by the offset itself: on a line from 40 to 60
        // with starts at 30, 42 and 55, the one at 42 is taken wherever on the line the offset is.
        if (const qsizetype start = placeOf(starts[k], best); start >= lineStart && start <= lineEnd) {
            place.propertyId = properties[k].id;
            break;
        }
    }
    return place;
}

} // namespace velorin::code
