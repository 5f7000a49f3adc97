#pragma once

#include "CSSParseResult.h"
#include "CSSRulesetSource.h"

#include <QStringView>

#include <span>

namespace velorin::model::CSSParser {

// Reads a whole stylesheet into rulesets and comments. Never fails and drops
// nothing: text that forms no rule or at-rule (a statement such as "foo;", a
// "}" that closes nothing, a selector the end cut off, an @media block that
// holds nothing) is kept as written, as a block with no selector, where it
// stands (inside its @media block, under its condition); text in a rule body
// that forms no declaration ("foo", "color:", ": red") is kept as written
// among the declarations; and whatever the end of the text leaves open (a
// rule, an @media block, an at-rule) is closed and kept. A pure function of its argument: it may run on any thread, and the
// rulesets it returns are plain objects that any one thread may take over.
// They are a file's own: they share one block of memory, which goes once
// none of them is held.
CSSParseResult parseFull(QStringView text);

// parseFull() of a long text reads it in sections at once, on several
// threads, and joins what they read into what one reading of the whole gives
// (but for the order of the ids of its items). This reads text so, in
// sections that start at starts (ascending, the first 0), wherever they are:
// for tests.
CSSParseResult parseFullInSections(QStringView text, std::span<const qsizetype> starts);

// parseFull() reads the body of a rule that holds declarations alone in one
// pass over its text. This reads every body token by token, as the others
// are: for tests, which compare the two.
CSSParseResult parseFullTokenByToken(QStringView text);

// A place where the text may be cut in two, each part read alone: the end
// of a top-level statement after which nothing is open, no comment waits for
// the next rule, and a rule or kept block has been read (so no later comment
// becomes a header comment). Reading the text from there on gives what the
// whole reading gives from there on, but for the comments it takes as header
// comments: the whole reading gives them to the first ruleset after the cut,
// or to the trailer comments when none follows.
struct StatementEnd
{
    qsizetype offset = 0;       // just after the statement's last character
    qsizetype rulesetCount = 0; // rulesets read before it

    friend bool operator==(const StatementEnd &, const StatementEnd &) = default;
};

// parseFull(), and where each ruleset stands in text: sources[i] belongs to
// result.rulesets[i]; and the places where the text may be cut, in order.
// Its rulesets are made one by one, as they are read to be compared with a
// file's and most are dropped.
struct ParseWithSources
{
    CSSParseResult result;
    QList<CSSRulesetSource> sources;
    QList<StatementEnd> statementEnds;
};
// Where a long text is read: on the calling thread and on those of the
// global thread pool that are idle, in sections, as parseFull() reads it;
// or on the calling thread alone, for a reading nobody waits for (the other
// threads' heaps keep much of the memory a reading on them used).
enum class Threads { IdleToo, CallingOnly };
ParseWithSources parseFullWithSources(QStringView text, Threads threads = Threads::IdleToo);

// This reads text in sections that start at starts (as
// parseFullInSections()): for tests.
ParseWithSources parseFullWithSourcesInSections(QStringView text, std::span<const qsizetype> starts);

} // namespace velorin::model::CSSParser
