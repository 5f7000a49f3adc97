#pragma once

#include <QStringView>

#include <optional>

namespace velorin::model {

// The text read as one finite decimal number, in the POSIX form whatever the
// user's locale: an optional sign, digits with an optional point and
// fraction (at least one digit in all), an optional exponent. Nothing may
// stand around it, not even a space; hexadecimal, "inf", "nan" and numbers
// too large for a double ("1e999") are refused.
std::optional<double> readNumber(QStringView text);

} // namespace velorin::model
