/*
 * Copies the content fields out of a ruleset and writes them back through its setters, leaving
 * alone those fields, other than the declarations, that already hold the wanted value.
 */
#include "RulesetContent.h"

#include "model/CSSRuleset.h"

namespace velorin::code {

RulesetContent RulesetContent::of(const model::CSSRuleset &ruleset)
{
    // The values must stand in the order of the struct's fields: several share a type, so two of
    // them swapped would still compile.
    return {ruleset.properties(),   ruleset.leadingComments(),  ruleset.footerComments(), ruleset.mediaQuery(),
            ruleset.nestedParent(), ruleset.enclosingAtRules(), ruleset.rawBlock()};
}

void RulesetContent::applyTo(model::CSSRuleset &ruleset) const
{
    // An unchanged field's setter is not called at all. Each field brings its own setter, as the
    // lambda knows only the two values.
    const auto write = [](const auto &current, const auto &wanted, auto set) {
        if (current != wanted)
            set(wanted);
    };
    // Declarations compare as canonically equal text, which is not the text
    // exactly: they are written back whole.
    ruleset.setProperties(properties);
    write(ruleset.leadingComments(), leadingComments,
          [&ruleset](const QStringList &v) { ruleset.setLeadingComments(v); });
    write(ruleset.footerComments(), footerComments, [&ruleset](const QStringList &v) { ruleset.setFooterComments(v); });
    write(ruleset.mediaQuery(), mediaQuery, [&ruleset](const std::optional<QString> &v) { ruleset.setMediaQuery(v); });
    write(ruleset.nestedParent(), nestedParent,
          [&ruleset](const std::optional<QString> &v) { ruleset.setNestedParent(v); });
    write(ruleset.enclosingAtRules(), enclosingAtRules,
          [&ruleset](const QStringList &v) { ruleset.setEnclosingAtRules(v); });
    write(ruleset.rawBlock(), rawBlock, [&ruleset](const std::optional<QString> &v) { ruleset.setRawBlock(v); });
}

} // namespace velorin::code
