#pragma once

#include "CSSRuleset.h"

#include <QStringList>

namespace velorin::model {

// What the parser hands back for one stylesheet text.
struct CSSParseResult
{
    CSSRulesetList rulesets;     // document order, nested rules right after their parent
    QStringList headerComments;  // before the first rule, set apart by a blank line
    QStringList trailerComments; // after the last rule
};

} // namespace velorin::model
