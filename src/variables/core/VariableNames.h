#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Custom property names as the variables tab writes them, and the var()
// references to them in stylesheet text.
namespace velorin::variables {

// Whether name may be stored as a custom property's name: "--" and at least
// one more character, none of them a space or line break, ";", "{", "}",
// "(", ")", a quote or part of a comment mark ("/*", "*/"), and nothing else
// that would change how the declaration reads back (a ":", a trailing
// backslash).
bool isValidVariableName(QStringView name);

// text with every reference to the custom property oldName renamed to
// newName, or nothing when text holds none. A reference is "var(" in any
// letter case, not part of a longer function name, optional spaces or line
// breaks, then oldName exactly (letter case counts), then a space or line
// break, "," or ")": so var(--a), VAR( --a ), var(--a, red) and
// calc(var(--a)*2) are references to --a, and var(--ab) is not. Text inside
// strings and comments is left alone, and so is everything but the name.
// One pass over text.
std::optional<QString> renameReferences(QStringView text, QStringView oldName, QStringView newName);

} // namespace velorin::variables
