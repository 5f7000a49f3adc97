#include "NumericNudge.h"

#include "platform/Text.h"

#include <cmath>

namespace velorin::properties {

namespace {

bool isDigit(QChar ch)
{
    return ch.unicode() >= u'0' && ch.unicode() <= u'9';
}

// Letters, "_" and everything beyond ASCII start a name, as in CSS.
bool isNameStart(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80;
}

bool isNameChar(QChar ch)
{
    return isNameStart(ch) || isDigit(ch) || ch.unicode() == u'-';
}

QChar at(QStringView text, qsizetype index)
{
    return index < text.size() ? text[index] : QChar();
}

// Past the name (letters, digits, "-", "_", escapes) that starts at index.
qsizetype skipName(QStringView text, qsizetype index)
{
    while (index < text.size()) {
        if (text[index].unicode() == u'\\')
            index += 2;
        else if (isNameChar(text[index]))
            ++index;
        else
            break;
    }
    return std::min(index, text.size());
}

// Past the string whose quote is at index (to the end when it is not closed).
qsizetype skipString(QStringView text, qsizetype index)
{
    const char16_t quote = text[index].unicode();
    for (++index; index < text.size(); ++index) {
        if (text[index].unicode() == u'\\')
            ++index;
        else if (text[index].unicode() == quote)
            return index + 1;
    }
    return text.size();
}

// Past the ")" that closes an unquoted url( whose "(" is at index.
qsizetype skipUrl(QStringView text, qsizetype index)
{
    for (++index; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (c == u'\\')
            ++index;
        else if (c == u'"' || c == u'\'')
            index = skipString(text, index) - 1;
        else if (c == u')')
            return index + 1;
    }
    return text.size();
}

// A number's digits, with an optional point and more digits, from index.
qsizetype skipDigits(QStringView text, qsizetype index)
{
    while (index < text.size() && isDigit(text[index]))
        ++index;
    if (at(text, index).unicode() == u'.' && isDigit(at(text, index + 1))) {
        index += 2;
        while (index < text.size() && isDigit(text[index]))
            ++index;
    }
    return index;
}

struct Span
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// The first number of text that stands as a number of its own, read the
// way CSS reads tokens: names (and everything after "#") are passed over
// with their digits, as are strings, comments and the inside of url().
std::optional<Span> firstStandaloneNumber(QStringView text)
{
    qsizetype index = 0;
    while (index < text.size()) {
        const QChar ch = text[index];
        const char16_t c = ch.unicode();
        const QChar next = at(text, index + 1);
        if (c == u'"' || c == u'\'') {
            index = skipString(text, index);
        } else if (c == u'/' && next.unicode() == u'*') {
            const qsizetype end = text.indexOf(u"*/", index + 2);
            index = end < 0 ? text.size() : end + 2;
        } else if (c == u'#') {
            index = skipName(text, index + 1);
        } else if (isDigit(ch) || (c == u'.' && isDigit(next))
                   || ((c == u'-' || c == u'+')
                       && (isDigit(next) || (next.unicode() == u'.' && isDigit(at(text, index + 2)))))) {
            const qsizetype start = index;
            const qsizetype end = skipDigits(text, (c == u'-' || c == u'+') ? index + 1 : index);
            const QChar after = at(text, end);
            const QChar sign = at(text, end + 1);
            const bool exponent = (after.unicode() == u'e' || after.unicode() == u'E')
                && (isDigit(sign)
                    || ((sign.unicode() == u'+' || sign.unicode() == u'-') && isDigit(at(text, end + 2))));
            if (!exponent)
                return Span{start, end - start};
            // 1e3 and the like: not stepped; its exponent and unit go with it.
            index = skipName(text, skipDigits(text, end + 2));
        } else if (c == u'\\' || isNameStart(ch) || (c == u'-' && (next.unicode() == u'-' || isNameStart(next)))) {
            const qsizetype end = skipName(text, index);
            if (at(text, end).unicode() == u'('
                && text.sliced(index, end - index).compare(u"url", Qt::CaseInsensitive) == 0)
                index = skipUrl(text, end);
            else
                index = end;
        } else {
            ++index;
        }
    }
    return std::nullopt;
}

// The number in fixed-point notation with decimals digits after ".", then
// without trailing zeros after the point, nor a bare point.
QString formatted(double value, qsizetype decimals)
{
    QString text = QString::number(value, 'f', int(decimals));
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

} // namespace

qsizetype decimalPlaces(QStringView text)
{
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return 0;
    // Characters, not UTF-16 units: a surrogate pair counts once.
    const QStringView after = text.sliced(point + 1);
    qsizetype characters = after.size();
    for (const QChar ch : after) {
        if (ch.isLowSurrogate())
            --characters;
    }
    return characters;
}

std::optional<QString> nudgeNumeric(QStringView text, NudgeDirection direction, Qt::KeyboardModifiers modifiers)
{
    double step = modifiers.testFlag(Qt::ShiftModifier) ? 10.0 : 1.0;
    if (modifiers.testFlag(Qt::AltModifier))
        step *= 0.1;

    const std::optional<Span> span = firstStandaloneNumber(text);
    if (!span)
        return std::nullopt;
    const QStringView written = text.sliced(span->start, span->length);
    // "+5" and ".5" are numbers to CSS; the C locale reader wants neither the
    // plus nor a bare point, so both are given a form it takes.
    QString readable = written.toString();
    if (readable.startsWith(u'+'))
        readable.remove(0, 1);
    const qsizetype point = readable.indexOf(u'.');
    if (point == 0 || (point == 1 && readable.startsWith(u'-')))
        readable.insert(point, u'0');
    bool ok = false;
    const double value = readable.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double result = direction == NudgeDirection::Up ? value + step : value - step;
    if (!std::isfinite(result))
        return std::nullopt;

    // Every step has one decimal at most, so this many keep the sum exact.
    const qsizetype decimals = std::max<qsizetype>(1, decimalPlaces(written));
    QString stepped;
    stepped.reserve(text.size() + 4);
    stepped.append(text.first(span->start));
    stepped.append(formatted(result, decimals));
    stepped.append(text.sliced(span->start + span->length));
    return stepped;
}

} // namespace velorin::properties
