#pragma once

#include <QStringView>

namespace velorin::canvas {

// Where a typed text is written into the stylesheet.
enum class TextRole {
    Selector,       // before a rule's "{"
    MediaCondition, // between "@media" and its "{"
    PropertyName,   // before a declaration's ":"
    PropertyValue,  // between a declaration's ":" and its ";"
};

// Whether text, written where role says, would change the structure of the
// stylesheet when it is read back: a comment or string left open (it would
// swallow what follows), a ";" outside parentheses (it would end the
// declaration or the rule's prelude), a brace (it would open or close a
// block; only a value may hold braces, and then only as a pair inside
// parentheses, which the parser keeps as text), or, in a name, a ":" (a
// declaration is split at its first colon). Strings and comments protect
// everything in them. Such a text is not committed: the field stays open
// for correction.
bool changesStructure(QStringView text, TextRole role);

} // namespace velorin::canvas
