#pragma once

#include <QStringView>

#include <optional>

class QString;

// Numbers as the value editors read and write them: always in the POSIX
// form, whatever the user's locale.
namespace velorin::pickers {

// The text read as one finite decimal number: an optional sign, digits with
// an optional point and fraction (at least one digit in all), an optional
// exponent. Nothing may stand around it, not even a space; hexadecimal,
// "inf", "nan" and numbers too large for a double ("1e999") are refused.
std::optional<double> readNumber(QStringView text);

// Whether value is a whole number that a 64-bit integer holds exactly and
// that every integer of its size can stand for (at most 2^53 either way).
bool isExactWholeNumber(double value);

// A whole number as an integer ("4", "-3"; negative zero gives "0"), any
// other with `decimals` fixed decimals ("%.1f"). A whole number too large to
// be written exactly as an integer gets the shortest text that reads back
// as the same number ("1e+300").
QString formatNumber(double value, int decimals);

} // namespace velorin::pickers
