#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace velorin::properties {

// Stepping the first number of a value with the arrow keys, as the panel's
// fields and the variables tab's value field do.

enum class NudgeDirection { Up, Down };

// The text with its first number stepped by 1 (Shift: 10, Alt: 0.1,
// Shift+Alt: 1), or nothing when it has no number. Only a number that
// stands as a number is stepped: digits inside a name, a hex colour, a
// function name, a url() or a string stay as they are ("var(--space-2)",
// "matrix3d(", "bg2.png", "#1a2b3c"); a number written in exponent form
// is passed over. A sign belongs to the number when it stands right
// before it ("-5px", "+1"); ".5em" steps as 0.5. The unit and the rest of
// the text are kept. The result has as many decimals as the number had
// (at least one, trailing zeros dropped) and is written with "." whatever
// the locale.
std::optional<QString> nudgeNumeric(QStringView text, NudgeDirection direction, Qt::KeyboardModifiers modifiers);
// The number of characters after the first "." of text; 0 without one.
qsizetype decimalPlaces(QStringView text);

} // namespace velorin::properties
