#pragma once

#include <QList>
#include <QtGlobal>

namespace velorin::model {

// Where one parsed ruleset stands in the text it was read from, in UTF-16
// units from the start of that text. A side output of parsing for views that
// map text positions to rules (the code tab's caret); the model never keeps
// it.
//
// A block is the rule's own braces: its header (selector or nested at-rule
// prelude) runs from selectorStart up to selectorEnd, trimmed of the
// whitespace around it; its body from bodyStart (just after the "{") up to
// bodyEnd (the matching "}", or the end of the text when the end closed it).
// Declarations that follow a rule nested in the body form a rule of the
// body's own selector that has no braces of its own: its block runs from its
// first declaration up to the next nested rule or the body's end, with an
// empty header there. A raw at-rule block has no block (all -1).
struct CSSRulesetSource
{
    qsizetype selectorStart = -1;
    qsizetype selectorEnd = -1;
    qsizetype bodyStart = -1;
    qsizetype bodyEnd = -1;
    // The first character of each of the ruleset's declarations, in the
    // order of its properties.
    QList<qsizetype> declarationStarts;

    bool isBlock() const { return bodyStart >= 0 && bodyEnd >= bodyStart; }
};

} // namespace velorin::model
