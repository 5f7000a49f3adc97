#include "Color.h"

#include "DecimalNumber.h"
#include "NamedColors.h"

#include "platform/Text.h"

#include <QColor>
#include <QRgba64>
#include <QString>
#include <QVarLengthArray>

#include <array>
#include <cmath>

namespace velorin::model {

namespace {

// Brings a component into 0...1; NaN, which compares false with everything,
// becomes 0.
double clampedUnit(double value)
{
    if (!(value > 0.0))
        return 0.0;
    return value < 1.0 ? value : 1.0;
}

int hexDigitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The digits after "#". Three or four digits are shorthand, each digit
// standing for itself twice; the alpha digits come last.
std::optional<Color> fromHexDigits(QStringView digits)
{
    const qsizetype count = digits.size();
    if (count != 3 && count != 4 && count != 6 && count != 8)
        return std::nullopt;
    const bool shorthand = count <= 4;
    const qsizetype channels = shorthand ? count : count / 2;

    std::array<int, 4> values{0, 0, 0, 255};
    for (qsizetype i = 0; i < channels; ++i) {
        const int high = hexDigitValue(digits[shorthand ? i : 2 * i]);
        const int low = hexDigitValue(digits[shorthand ? i : 2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        values[i] = high * 16 + low;
    }
    return Color::fromRgbF(values[0] / 255.0, values[1] / 255.0, values[2] / 255.0, values[3] / 255.0);
}

// Drops `count` characters from the front, a surrogate pair counting as one
// character; never more than there are.
QStringView withoutLeadingCharacters(QStringView text, int count)
{
    qsizetype index = 0;
    for (; count > 0 && index < text.size(); --count) {
        const bool pair = text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate();
        index += pair ? 2 : 1;
    }
    return text.sliced(index);
}

QStringView withoutLastCharacter(QStringView text)
{
    if (text.isEmpty())
        return text;
    const qsizetype size = text.size();
    const bool pair = size >= 2 && text[size - 1].isLowSurrogate() && text[size - 2].isHighSurrogate();
    return text.chopped(pair ? 2 : 1);
}

// The first four comma-separated arguments of a colour function, each trimmed
// of spaces. The function name with its parenthesis (`nameLength` characters)
// and the last character are cut off unseen: a missing parenthesis then costs
// a digit and the text is refused as a number instead. Empty parts are
// dropped before trimming, so "255,,0" is two arguments but "255, ,0" is
// three with an empty one in the middle.
QVarLengthArray<QStringView, 4> functionArguments(QStringView form, int nameLength)
{
    const QStringView inside = withoutLastCharacter(withoutLeadingCharacters(form, nameLength));
    QVarLengthArray<QStringView, 4> arguments;
    for (QStringView part : inside.tokenize(u',', Qt::SkipEmptyParts)) {
        if (arguments.size() == 4)
            break;
        arguments.append(platform::trimmedSpaces(part));
    }
    return arguments;
}

// A fourth argument that is not a number is ignored rather than refusing the
// colour: the colour stays opaque.
double opacityArgument(const QVarLengthArray<QStringView, 4> &arguments)
{
    if (arguments.size() < 4)
        return 1.0;
    return readNumber(arguments[3]).value_or(1.0);
}

// rgb() and rgba() read alike: three channel numbers on the 0...255 scale
// without units, and an optional opacity.
std::optional<Color> fromRgbFunction(QStringView form, int nameLength)
{
    const auto arguments = functionArguments(form, nameLength);
    if (arguments.size() < 3)
        return std::nullopt;
    std::array<double, 3> channels{};
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> value = readNumber(arguments[i]);
        if (!value)
            return std::nullopt;
        channels[i] = *value;
    }
    return Color::fromRgbF(channels[0] / 255.0, channels[1] / 255.0, channels[2] / 255.0, opacityArgument(arguments));
}

// Hue in degrees, saturation and lightness in 0...1, clamped first; the
// conversion of the CSS colour module.
std::array<double, 3> hslToRgb(double hue, double saturation, double lightness)
{
    saturation = clampedUnit(saturation);
    lightness = clampedUnit(lightness);
    hue = std::fmod(hue, 360.0);
    if (hue < 0.0)
        hue += 360.0;
    const double a = saturation * std::min(lightness, 1.0 - lightness);
    const auto channel = [&](double n) {
        const double k = std::fmod(n + hue / 30.0, 12.0);
        return lightness - a * std::max(-1.0, std::min({k - 3.0, 9.0 - k, 1.0}));
    };
    return {channel(0.0), channel(8.0), channel(4.0)};
}

// Every "%" and "deg" is removed from each trimmed argument, so units are
// optional; saturation and lightness are percentages either way. A space
// before a unit stays inside the argument and makes it no number.
std::optional<Color> fromHslFunction(QStringView form, int nameLength)
{
    const auto arguments = functionArguments(form, nameLength);
    if (arguments.size() < 3)
        return std::nullopt;
    QVarLengthArray<QString, 4> stripped;
    QVarLengthArray<QStringView, 4> numbers;
    for (const QStringView argument : arguments) {
        QString text = argument.toString();
        text.remove(u'%');
        text.remove(QStringLiteral("deg"));
        stripped.append(std::move(text));
    }
    for (const QString &text : std::as_const(stripped))
        numbers.append(text);

    std::array<double, 3> values{};
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> value = readNumber(numbers[i]);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    const auto rgb = hslToRgb(values[0], values[1] / 100.0, values[2] / 100.0);
    return Color::fromRgbF(rgb[0], rgb[1], rgb[2], opacityArgument(numbers));
}

// Scales a component in 0...1 to 0...255, truncating.
int byteValue(double component)
{
    return static_cast<int>(component * 255.0);
}

void appendHexByte(QString &text, int value)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    text.append(QChar(digits[(value >> 4) & 0xF]));
    text.append(QChar(digits[value & 0xF]));
}

} // namespace

Color Color::fromRgbF(double red, double green, double blue, double alpha)
{
    Color color;
    color.m_red = clampedUnit(red);
    color.m_green = clampedUnit(green);
    color.m_blue = clampedUnit(blue);
    color.m_alpha = clampedUnit(alpha);
    return color;
}

Color Color::fromQColor(const QColor &color)
{
    if (!color.isValid())
        return Color();
    // The 16-bit channels, not the float accessors: n * 257 / 65535 is exactly
    // n / 255 as a double, so a colour read from hex text survives a trip
    // through QColor.
    const QRgba64 rgba = color.toRgb().rgba64();
    return fromRgbF(rgba.red() / 65535.0, rgba.green() / 65535.0, rgba.blue() / 65535.0, rgba.alpha() / 65535.0);
}

std::optional<Color> Color::fromCssString(QStringView text)
{
    const QString form = platform::trimmedSpaces(text).toString().toLower();

    if (form == u"transparent")
        return fromRgbF(0.0, 0.0, 0.0, 0.0);
    if (form == u"inherit" || form == u"initial" || form == u"unset" || form == u"currentcolor")
        return std::nullopt;
    if (form.startsWith(u'#'))
        return fromHexDigits(QStringView(form).sliced(1));
    if (form.startsWith(u"rgb"))
        return fromRgbFunction(form, form.startsWith(u"rgba") ? 5 : 4);
    if (form.startsWith(u"hsl"))
        return fromHslFunction(form, form.startsWith(u"hsla") ? 5 : 4);
    return NamedColors::find(form);
}

QString Color::cssHexString() const
{
    const bool withAlpha = m_alpha < 0.999;
    QString text;
    text.reserve(withAlpha ? 9 : 7);
    text.append(u'#');
    appendHexByte(text, byteValue(m_red));
    appendHexByte(text, byteValue(m_green));
    appendHexByte(text, byteValue(m_blue));
    if (withAlpha)
        appendHexByte(text, byteValue(m_alpha));
    return text;
}

bool Color::isLight() const
{
    // Weights in thousandths against 500 keep the test exact for simple
    // components (a grey of exactly one half sums to exactly 500), where
    // 0.299 + 0.587 + 0.114 does not add up to exactly 1 in doubles.
    return 299.0 * m_red + 587.0 * m_green + 114.0 * m_blue > 500.0;
}

QColor Color::toQColor() const
{
    const auto channel = [](double component) { return static_cast<quint16>(std::lround(component * 65535.0)); };
    return QColor::fromRgba64(channel(m_red), channel(m_green), channel(m_blue), channel(m_alpha));
}

} // namespace velorin::model
