/*
 * Recognises a value that is wholly one var() reference, resolves it to the text that can replace
 * it, and picks the custom properties offered to a declaration. Reading rests on referenceBody(),
 * which cuts out the text between the parentheses; the first comma in it parts the name from the
 * fallback. The sorted list and the quick yes-or-no test share isOffered(), so they agree.
 */
#include "VariableReferences.h"

#include "model/CSSPropertyDatabase.h"
#include "model/Color.h"
#include "platform/Text.h"

#include <algorithm>

namespace velorin::properties {

using platform::trimmedSpaces;

namespace {

// The text between "var(" and the final ")" of a whole-value reference.
std::optional<QStringView> referenceBody(QStringView value)
{
    const QStringView trimmed = trimmedSpaces(value);
    if (!trimmed.startsWith(u"var(--", Qt::CaseInsensitive) || !trimmed.endsWith(u')'))
        return std::nullopt;
    // Drops the four units of "var(" and the closing parenthesis: "var(--a, red)" has 13 units, so
    // the 8 from position 4 remain, "--a, red".
    return trimmed.sliced(4, trimmed.size() - 5);
}

// UTF-16 units ordered as the code points they encode: surrogates, which
// encode code points above U+FFFF, come after every other unit.
char16_t codePointOrder(char16_t unit)
{
    // U+E000 to U+FFFF move down to 0xD800 to 0xF7FF and surrogates move up to 0xF800 to 0xFFFF,
    // so the two ranges swap places without overlapping.
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

bool lessByCodePoint(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return codePointOrder(x) < codePointOrder(y);
    }
    // When one name is the start of the other, the shorter comes first: "--a" before "--ab".
    return a.size() < b.size();
}

bool isOffered(bool colorProperty, const QString &value)
{
    return !colorProperty || model::Color::fromCssString(value).has_value();
}

} // namespace

std::optional<QString> activeVariableName(QStringView value)
{
    const std::optional<QStringView> body = referenceBody(value);
    if (!body)
        return std::nullopt;
    const qsizetype comma = body->indexOf(u',');
    return trimmedSpaces(comma < 0 ? *body : body->first(comma)).toString();
}

std::optional<QString> rawValueForReference(QStringView value, const model::CSSVariables &variables)
{
    const std::optional<QString> name = activeVariableName(value);
    if (!name)
        return std::nullopt;
    const auto defined = variables.constFind(*name);
    // A variable defined as blank counts as having no value, and the fallback is tried.
    if (defined != variables.cend() && !trimmedSpaces(*defined).isEmpty())
        return *defined;
    const QStringView body = *referenceBody(value);
    const qsizetype comma = body.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    // Later commas belong to the fallback: "var(--f, Arial, serif)" gives "Arial, serif".
    const QStringView fallback = trimmedSpaces(body.sliced(comma + 1));
    if (fallback.isEmpty())
        return std::nullopt;
    return fallback.toString();
}

QList<VariableChoice> compatibleVariables(QStringView propertyName, const model::CSSVariables &variables)
{
    const bool colorProperty = model::CSSPropertyDatabase::isColorProperty(propertyName);
    QList<VariableChoice> offered;
    offered.reserve(variables.size());
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        if (isOffered(colorProperty, it.value()))
            offered.append(VariableChoice{it.key(), it.value()});
    }
    std::sort(offered.begin(), offered.end(),
              [](const VariableChoice &a, const VariableChoice &b) { return lessByCodePoint(a.name, b.name); });
    return offered;
}

bool hasCompatibleVariables(QStringView propertyName, const model::CSSVariables &variables)
{
    const bool colorProperty = model::CSSPropertyDatabase::isColorProperty(propertyName);
    return std::any_of(variables.cbegin(), variables.cend(),
                       [colorProperty](const QString &value) { return isOffered(colorProperty, value); });
}

} // namespace velorin::properties
