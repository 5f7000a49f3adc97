#pragma once

#include "CSSParseResult.h"
#include "CSSRulesetSource.h"

#include <QStringView>

namespace velorin::model::CSSParser {

// Reads a whole stylesheet into rulesets and comments. Never fails: text that
// forms no rule, declaration or at-rule is dropped, and whatever the end of
// the text leaves open (a rule, an @media block, an at-rule) is closed and
// kept. A pure function of its argument: it may run on any thread, and the
// rulesets it returns belong to the calling thread.
CSSParseResult parseFull(QStringView text);

// parseFull(), and where each ruleset stands in text: sources[i] belongs to
// result.rulesets[i].
struct ParseWithSources
{
    CSSParseResult result;
    QList<CSSRulesetSource> sources;
};
ParseWithSources parseFullWithSources(QStringView text);

} // namespace velorin::model::CSSParser
