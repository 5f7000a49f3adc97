/*
 * Gives access to a layer's lengths by field and writes the layer as CSS text. toCss() joins its
 * words with single spaces and takes each length from formatLength(), which puts number and unit
 * together.
 */
#include "ShadowSpec.h"

#include "NumberText.h"
#include "model/DecimalNumber.h"
#include "platform/Text.h"

#include <QLocale>

namespace velorin::pickers {

double ShadowSpec::value(Field field) const
{
    switch (field) {
    case Field::X:
        return offsetX;
    case Field::Y:
        return offsetY;
    case Field::Blur:
        return blur;
    case Field::Spread:
        return spread;
    }
    // Reached only by a value outside the four enumerators.
    return 0.0;
}

void ShadowSpec::setValue(Field field, double number)
{
    switch (field) {
    case Field::X:
        offsetX = number;
        break;
    case Field::Y:
        offsetY = number;
        break;
    case Field::Blur:
        blur = number;
        break;
    case Field::Spread:
        spread = number;
        break;
    }
}

QString ShadowSpec::toCss(bool supportsSpread, bool supportsInset) const
{
    QString text;
    // A rough estimate that saves reallocations; longer text still fits, as the string grows.
    text.reserve(48 + color.size());
    const auto appendWord = [&text](const QString &word) {
        if (!text.isEmpty())
            text.append(u' ');
        text.append(word);
    };
    if (supportsInset && inset)
        appendWord(QStringLiteral("inset"));
    appendWord(formatLength(offsetX, units.offsetX));
    appendWord(formatLength(offsetY, units.offsetY));
    appendWord(formatLength(blur, units.blur));
    if (supportsSpread)
        appendWord(formatLength(spread, units.spread));
    const QStringView trimmedColor = platform::trimmedSpaces(color);
    // A colour that trims to nothing adds no word, hence no trailing space.
    if (!trimmedColor.isEmpty())
        appendWord(trimmedColor.toString());
    return text;
}

ShadowSpec ShadowSpec::duplicate() const
{
    ShadowSpec copy = *this;
    // The plain copy carries the old id, and equality compares ids, so the new one also makes the
    // two layers unequal.
    copy.id = platform::createUuid();
    return copy;
}

QString formatLength(double number, const QString &unit)
{
    QString text = formatNumber(number, 2);
    // With 0.125, two decimals read back as another number, so the shortest text that still gives
    // the same double replaces them.
    if (!isExactWholeNumber(number) && model::readNumber(text) != number)
        text = QString::number(number, 'g', QLocale::FloatingPointShortest);
    text.append(unit.isEmpty() ? QStringLiteral("px") : unit);
    return text;
}

} // namespace velorin::pickers
