#pragma once

class QString;

// Numbers as the value editors write them: always in the POSIX form,
// whatever the user's locale (model::readNumber reads them).
namespace velorin::pickers {

// Whether value is a whole number that a 64-bit integer holds exactly and
// that every integer of its size can stand for (at most 2^53 either way).
bool isExactWholeNumber(double value);

// A whole number as an integer ("4", "-3"; negative zero gives "0"), any
// other with `decimals` fixed decimals ("%.1f"). A whole number too large to
// be written exactly as an integer gets the shortest text that reads back
// as the same number ("1e+300").
QString formatNumber(double value, int decimals);

} // namespace velorin::pickers
