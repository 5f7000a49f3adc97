#pragma once

// Reading a long stylesheet on several threads at once: the text is cut at
// places where a top-level statement likely ends, each section is read by a
// DocumentParser of its own, and the readings are joined where they agree
// on a statement end. The joined result equals one reading of the whole but
// for the order of the ids of its items.

#include "CSSParseResult.h"
#include "CSSParser.h"
#include "CSSRulesetSource.h"

#include <QList>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

namespace velorin::model::CSSParser::detail {

// A text shorter than this is read in one section: starting a thread would
// cost more than it saves.
constexpr qsizetype MinSectionSize = 64 * 1024;

// Where the sections of a text of at most most sections start: after the
// first likely statement end past each equal share of it.
std::vector<qsizetype> sectionStarts(QStringView text, qsizetype most);

// Where the rulesets of a reading in sections stand and where its
// statements end, as one reading of the whole records them.
struct SectionPlaces
{
    QList<CSSRulesetSource> sources;
    QList<StatementEnd> statementEnds;
};

// The reading of text in sections that start at starts (in order, the first
// at 0); nothing when the text cannot be read so (fewer than two sections, a
// text too long for places in its UTF-8 source, or one UTF-8 does not hold
// exactly), and the caller reads it whole. With places, the rulesets are
// made one by one (as a reading that records places makes them) and their
// places recorded there.
std::optional<CSSParseResult> parseInSections(QStringView text, std::span<const qsizetype> starts,
                                              SectionPlaces *places = nullptr);

} // namespace velorin::model::CSSParser::detail
