#include "CardStyle.h"

#include <QPalette>

namespace velorin::canvas {

using model::Color;
using model::CSSRuleset;

namespace {

// The corners of a card that does not preview its ruleset.
constexpr qreal plainRadius = 6;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// The border keyword the card draws: border-style as written, else the
// first space-separated word of border that is one of the five keywords
// (compared as written), else "none".
QString borderStyleOf(const CSSRuleset &ruleset)
{
    if (const std::optional<QString> style = ruleset.value(u"border-style"))
        return *style;
    if (const std::optional<QString> border = ruleset.value(u"border")) {
        for (const QStringView word : QStringView(*border).tokenize(u' ')) {
            if (word == u"solid" || word == u"dashed" || word == u"dotted" || word == u"double" || word == u"none")
                return word.toString();
        }
    }
    return u"none"_qs;
}

std::optional<Color> borderColorOf(const CSSRuleset &ruleset, const model::CSSVariables &variables)
{
    if (const std::optional<QString> color = ruleset.value(u"border-color")) {
        if (const std::optional<Color> read = Color::fromCssString(CSSRuleset::resolveVars(*color, variables)))
            return read;
    }
    if (const std::optional<QString> border = ruleset.value(u"border")) {
        for (const QStringView word : QStringView(*border).tokenize(u' ')) {
            if (const std::optional<Color> read =
                    Color::fromCssString(CSSRuleset::resolveVars(word.toString(), variables))) {
                return read;
            }
        }
    }
    return std::nullopt;
}

} // namespace

CardPalette CardPalette::fromPalette(const QPalette &palette)
{
    CardPalette result;
    result.dark = palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
    result.label = palette.color(QPalette::Active, QPalette::Text);
    result.separator = withAlpha(result.label, result.dark ? 0.18 : 0.14);
    result.controlBackground = palette.color(QPalette::Active, QPalette::Base);
    result.accent = palette.color(QPalette::Active, QPalette::Highlight);
    return result;
}

CardStyle cardStyle(const CSSRuleset &ruleset, const model::CSSVariables &variables, CardSelection selection,
                    CardStyling styling, const CardPalette &palette)
{
    CardStyle style;
    style.backgroundColor = ruleset.resolvedBackgroundColor(variables);
    style.cssTextColor = ruleset.resolvedTextColor(variables);
    style.cornerRadius = ruleset.resolvedBorderRadius(variables);
    style.fontWeight = ruleset.resolvedFontWeight(variables);

    // The contrast guard. Without a background colour the card shows the
    // scheme's own, so the scheme decides whether it is light.
    const bool backgroundLight = style.backgroundColor ? style.backgroundColor->isLight() : !palette.dark;
    if (!style.cssTextColor) {
        style.labelColor = backgroundLight ? QColor(Qt::black) : QColor(Qt::white);
    } else if (style.cssTextColor->isLight() == backgroundLight) {
        style.labelColor = palette.label;
    } else {
        style.labelColor = style.cssTextColor->toQColor();
    }
    // Here a card without a background colour counts as light whatever the
    // scheme.
    if (style.cssTextColor) {
        const bool light = style.backgroundColor ? style.backgroundColor->isLight() : true;
        style.textColorOverridden = style.cssTextColor->isLight() == light;
    }

    style.borderStyle = borderStyleOf(ruleset);
    const std::optional<Color> border = borderColorOf(ruleset, variables);
    style.borderColor = border ? border->toQColor() : palette.separator;
    if (style.borderStyle == u"dashed")
        style.strokeDash = {6, 4};
    else if (style.borderStyle == u"dotted")
        style.strokeDash = {2, 3};
    style.showStroke = style.borderStyle != u"none" || selection == CardSelection::Selected;

    const bool preview = styling == CardStyling::Preview;
    style.fill = preview && style.backgroundColor ? style.backgroundColor->toQColor() : palette.controlBackground;
    style.textColor = preview ? style.labelColor : palette.label;
    style.radius = preview ? style.cornerRadius : plainRadius;
    style.nameWeight = preview ? style.fontWeight : QFont::Normal;
    style.outline = cardOutline(style, selection, styling, palette);
    if (preview && style.textColorOverridden && style.cssTextColor)
        style.swatch = style.cssTextColor->toQColor();
    return style;
}

CardOutline cardOutline(const CardStyle &style, CardSelection selection, CardStyling styling,
                        const CardPalette &palette)
{
    CardOutline outline;
    if (selection == CardSelection::Selected) {
        outline.color = palette.accent;
        outline.width = 2;
        outline.glow = true;
    } else if (styling == CardStyling::Preview) {
        outline.color = style.borderColor;
        outline.dash = style.strokeDash;
        outline.visible = style.borderStyle != u"none";
    } else {
        outline.color = palette.separator;
    }
    return outline;
}

} // namespace velorin::canvas
