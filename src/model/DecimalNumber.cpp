#include "DecimalNumber.h"

#include <cmath>

namespace velorin::model {

namespace {

bool isDigit(QChar ch)
{
    return ch.unicode() >= u'0' && ch.unicode() <= u'9';
}

// Skips digits from index on; returns the index after the last one.
qsizetype skipDigits(QStringView text, qsizetype index)
{
    while (index < text.size() && isDigit(text[index]))
        ++index;
    return index;
}

bool isSign(QChar ch)
{
    return ch.unicode() == u'+' || ch.unicode() == u'-';
}

// The grammar alone, so that toDouble(), which also skips white space and
// takes "inf" and "nan", only ever sees a plain decimal number.
bool isDecimalNumber(QStringView text)
{
    qsizetype index = 0;
    if (index < text.size() && isSign(text[index]))
        ++index;
    const qsizetype integerStart = index;
    index = skipDigits(text, index);
    qsizetype digitCount = index - integerStart;
    if (index < text.size() && text[index].unicode() == u'.') {
        const qsizetype fractionStart = ++index;
        index = skipDigits(text, index);
        digitCount += index - fractionStart;
    }
    if (digitCount == 0)
        return false;
    if (index < text.size() && (text[index].unicode() == u'e' || text[index].unicode() == u'E')) {
        ++index;
        if (index < text.size() && isSign(text[index]))
            ++index;
        const qsizetype exponentStart = index;
        index = skipDigits(text, index);
        if (index == exponentStart)
            return false;
    }
    return index == text.size();
}

} // namespace

std::optional<double> readNumber(QStringView text)
{
    if (!isDecimalNumber(text))
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace velorin::model
