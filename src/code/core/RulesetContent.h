#pragma once

#include "model/CSSProperty.h"

#include <QStringList>

#include <optional>

namespace velorin::model {
class CSSRuleset;
}

namespace velorin::code {

// What a reading of the code can change in a ruleset it keeps: everything
// but its id and selector. Taken from a ruleset and written back into it,
// declarations with their ids.
struct RulesetContent
{
    QList<model::CSSProperty> properties;
    QStringList leadingComments;
    QStringList footerComments;
    std::optional<QString> mediaQuery;
    std::optional<QString> nestedParent;
    QStringList enclosingAtRules;
    std::optional<QString> rawBlock;

    static RulesetContent of(const model::CSSRuleset &ruleset);
    // Writes the content into ruleset: the declarations whole, the other
    // fields where they differ.
    void applyTo(model::CSSRuleset &ruleset) const;
};

} // namespace velorin::code
