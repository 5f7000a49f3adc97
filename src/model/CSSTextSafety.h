#pragma once

#include <QStringView>

namespace velorin::model {

// Where a typed text is written into the stylesheet.
enum class TextRole {
    Selector,       // before a rule's "{"
    MediaCondition, // between "@media" and its "{"
    PropertyName,   // before a declaration's ":"
    PropertyValue,  // between a declaration's ":" and its ";"
};

// Whether text, written where role says, would change the structure the
// file reads back with: a comment, string or backslash escape left open (it
// would swallow what the writer puts after it), a ";" outside parentheses
// and brackets (it would end the declaration or the rule's prelude), a brace
// (it would open or close a block; only a value may hold braces, and then
// only as a pair inside parentheses or brackets, which the parser keeps as
// text), or, in a name, a ":" (a declaration is split at its first colon).
// Parentheses and brackets left open are not refused, but in a name: the
// writer closes them, so they cannot swallow what follows. Strings and comments
// protect everything in them. Texts typed by the user are checked with this
// before they are committed to the model; a refused text leaves its field
// open for correction.
bool changesStructureWhenWritten(QStringView text, TextRole role);

} // namespace velorin::model
