#include "BoxShadowParser.h"

#include "model/DecimalNumber.h"
#include "platform/Text.h"

#include <QString>
#include <QVarLengthArray>

#include <array>

namespace velorin::pickers::BoxShadowParser {

namespace {

// The white space that separates tokens in a stylesheet value.
bool isValueSpace(QChar ch)
{
    switch (ch.unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'\f':
        return true;
    default:
        return false;
    }
}

// Line breaks are trimmed too, so a value written over several lines reads
// like one written on one.
QStringView trimmed(QStringView text)
{
    return platform::trimmedSpacesAndLineBreaks(text);
}

// Cuts text where isSeparator holds outside parentheses and calls part()
// with each part, empty ones included. The depth has no lower bound: after
// a stray ")" nothing splits until a "(" brings it back to zero. Returns
// whether the parentheses were balanced.
template<typename IsSeparator, typename Part>
bool forEachTopLevelPart(QStringView text, IsSeparator isSeparator, Part part)
{
    int depth = 0;
    bool balanced = true;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth < 0)
                balanced = false;
        } else if (depth == 0 && isSeparator(text[i])) {
            part(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    part(text.sliced(start));
    return balanced && depth == 0;
}

struct Length
{
    double number = 0.0;
    QStringView unit;
};

constexpr std::array<QStringView, 7> lengthUnits{u"px", u"rem", u"em", u"pt", u"vh", u"vw", u"%"};

std::optional<Length> readLength(QStringView token)
{
    for (const QStringView unit : lengthUnits) {
        if (token.size() > unit.size() && token.endsWith(unit, Qt::CaseInsensitive)) {
            if (const auto number = model::readNumber(token.chopped(unit.size())))
                return Length{*number, token.last(unit.size())};
        }
    }
    if (const auto number = model::readNumber(token))
        return Length{*number, {}};
    return std::nullopt;
}

// A token that begins like a number but is no length: "5cm", "1e".
bool looksNumeric(QStringView token)
{
    if (!token.isEmpty() && (token.front() == u'+' || token.front() == u'-'))
        token = token.sliced(1);
    if (!token.isEmpty() && token.front() == u'.')
        token = token.sliced(1);
    return !token.isEmpty() && token.front().unicode() >= u'0' && token.front().unicode() <= u'9';
}

constexpr std::array<QStringView, 12> colorFunctions{u"rgb", u"rgba",  u"hsl",   u"hsla",  u"hwb",       u"lab",
                                                     u"lch", u"oklab", u"oklch", u"color", u"color-mix", u"light-dark"};

// Whether a token that is neither "inset" nor a length can stand as the
// colour when it is written back at the end of the layer: a word, a hex
// colour or a colour function. Anything else (var(), calc(), a number in an
// unknown unit) may stand for a length or for several tokens.
bool isColorToken(QStringView token)
{
    const qsizetype open = token.indexOf(u'(');
    if (open < 0)
        return !looksNumeric(token) && !token.contains(u')');
    if (!token.endsWith(u')'))
        return false;
    const QStringView name = token.first(open);
    for (const QStringView function : colorFunctions) {
        if (name.compare(function, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

struct LayerReading
{
    std::optional<ShadowSpec> layer;
    std::optional<ShadowReading::Obstacle> obstacle;
};

LayerReading readLayer(QStringView text, bool supportsSpread, bool supportsInset)
{
    ShadowSpec layer;
    layer.color.clear();
    QVarLengthArray<Length, 4> lengths;
    int lengthCount = 0;
    int colorCount = 0;
    int insetCount = 0;
    int tokenCount = 0;
    using Obstacle = ShadowReading::Obstacle;
    std::optional<Obstacle> unreadable; // the first token that is no length, colour or "inset"
    QString secondColor;

    const bool balanced = forEachTopLevelPart(text, isValueSpace, [&](QStringView token) {
        if (token.isEmpty())
            return;
        ++tokenCount;
        if (token.compare(u"inset", Qt::CaseInsensitive) == 0) {
            ++insetCount;
        } else if (const auto length = readLength(token)) {
            if (lengths.size() < 4)
                lengths.append(*length);
            ++lengthCount;
        } else {
            layer.color = token.toString();
            if (++colorCount == 2)
                secondColor = token.toString();
            if (!unreadable && (token.startsWith(u'!') || !isColorToken(token))) {
                const Obstacle::Kind kind = token.startsWith(u'!') ? Obstacle::Kind::Priority
                    : token.contains(u'(')                         ? Obstacle::Kind::Function
                                                                   : Obstacle::Kind::UnknownLength;
                unreadable = Obstacle{kind, token.toString()};
            }
        }
    });

    LayerReading reading;
    const auto obstacle = [&]() -> std::optional<Obstacle> {
        if (unreadable && unreadable->kind == Obstacle::Kind::Priority)
            return unreadable;
        if (text.contains(u"/*"))
            return Obstacle{Obstacle::Kind::Comment, {}};
        if (!balanced)
            return Obstacle{Obstacle::Kind::Parentheses, {}};
        if (unreadable)
            return unreadable;
        if (tokenCount == 1 && colorCount == 1)
            return Obstacle{Obstacle::Kind::Keyword, layer.color};
        if (lengthCount < 2 || lengthCount > 4)
            return Obstacle{Obstacle::Kind::LengthCount, text.toString()};
        if (colorCount > 1)
            return Obstacle{Obstacle::Kind::SecondColor, secondColor};
        if (insetCount > 1)
            return Obstacle{Obstacle::Kind::InsetTwice, {}};
        if (!supportsInset && insetCount > 0)
            return Obstacle{Obstacle::Kind::NoInset, {}};
        if (!supportsSpread && lengthCount == 4)
            return Obstacle{Obstacle::Kind::NoSpread, {}};
        return std::nullopt;
    };
    reading.obstacle = obstacle();
    if (lengthCount < 2)
        return reading;

    layer.inset = insetCount > 0;
    layer.offsetX = lengths[0].number;
    layer.units.offsetX = lengths[0].unit.toString();
    layer.offsetY = lengths[1].number;
    layer.units.offsetY = lengths[1].unit.toString();
    layer.blur = lengths.size() > 2 ? lengths[2].number : 0.0;
    layer.units.blur = lengths.size() > 2 ? lengths[2].unit.toString() : QString();
    layer.spread = lengths.size() > 3 ? lengths[3].number : 0.0;
    layer.units.spread = lengths.size() > 3 ? lengths[3].unit.toString() : QString();
    reading.layer = std::move(layer);
    return reading;
}

} // namespace

ShadowReading read(QStringView value, bool supportsSpread, bool supportsInset)
{
    ShadowReading reading;
    const QStringView text = trimmed(value);
    if (text.isEmpty() || text.compare(u"none", Qt::CaseInsensitive) == 0)
        return reading;

    const auto isComma = [](QChar ch) { return ch.unicode() == u','; };
    forEachTopLevelPart(text, isComma, [&](QStringView part) {
        part = trimmed(part);
        if (part.isEmpty())
            return;
        LayerReading layer = readLayer(part, supportsSpread, supportsInset);
        if (layer.obstacle && reading.isExact) {
            reading.isExact = false;
            reading.obstacle = layer.obstacle;
        }
        if (layer.layer)
            reading.layers.append(std::move(*layer.layer));
    });
    return reading;
}

QList<ShadowSpec> parse(QStringView value)
{
    return read(value, true, true).layers;
}

QString serialize(const QList<ShadowSpec> &shadows, bool supportsSpread, bool supportsInset)
{
    if (shadows.isEmpty())
        return QStringLiteral("none");
    QString text;
    for (const ShadowSpec &shadow : shadows) {
        if (!text.isEmpty())
            text.append(u", ");
        text.append(shadow.toCss(supportsSpread, supportsInset));
    }
    return text;
}

} // namespace velorin::pickers::BoxShadowParser
