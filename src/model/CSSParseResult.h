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
    // The text as UTF-8, which the declarations read point into; null when
    // the text could not be held that way (an unpaired surrogate, or more
    // than 4 GiB). A file keeps it as its kept text without a copy.
    QByteArray utf8;
};

} // namespace velorin::model
