#include "NumberText.h"

#include <QLocale>
#include <QString>

#include <cmath>

namespace velorin::pickers {

bool isExactWholeNumber(double value)
{
    // 2^53: above it a double skips integers, and a cast to qint64 of a
    // value past 2^63 is undefined.
    constexpr double exactLimit = 9007199254740992.0;
    return std::isfinite(value) && value == std::round(value) && std::abs(value) <= exactLimit;
}

QString formatNumber(double value, int decimals)
{
    if (isExactWholeNumber(value))
        return QString::number(static_cast<qint64>(value)); // -0.0 becomes 0
    if (std::isfinite(value) && value == std::round(value))
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return QString::asprintf("%.*f", decimals, value);
}

} // namespace velorin::pickers
