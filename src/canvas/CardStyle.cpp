/*
 * Turns a ruleset's declarations, a palette, the selection and the styling preference into the
 * values a card draws. cardStyle() reads the ruleset's own values first, then tests text against
 * background on opaque composites, then works out the border, and last chooses between the
 * ruleset's look and the plain one. cardOutline() decides the line around the card from that
 * result. Nothing is kept between calls, so a new palette, selection or ruleset needs a new
 * computation.
 */
#include "CardStyle.h"

#include "look/Palette.h"

#include <QPalette>

#include <cmath>

namespace velorin::canvas {

using model::Color;
using model::CSSRuleset;

namespace {

// The corners of a card that does not preview its ruleset.
constexpr qreal plainRadius = 6;

// top painted over bottom: the opaque colour that shows.
QColor over(const QColor &top, const QColor &bottom)
{
    return velorin::look::blended(top, bottom, top.alphaF());
}

// The same weights as model::Color::isLight.
double luma(const QColor &color)
{
    return 0.299 * color.redF() + 0.587 * color.greenF() + 0.114 * color.blueF();
}

// Alpha plays no part, so a ruleset's colour goes through over() first. Pure green, at 0.587, is
// light and pure red, at 0.299, is dark; exactly 0.5 counts as dark.
bool looksLight(const QColor &color)
{
    return luma(color) > 0.5;
}

// How far apart two shades must be for a card to stand out on the canvas.
constexpr double visibleLumaStep = 0.04;

// The border keyword the card draws: border-style as written, else the
// first space-separated word of border that is one of the five keywords
// (compared as written), else "none".
QString borderStyleOf(const CSSRuleset &ruleset)
{
    // Returned unchecked: a style outside the five keywords, such as "groove", still counts as a
    // border and gets no dash pattern.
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

// A border-color that cannot be read as a colour does not end the search: the words of border are
// tried next, each with its variables resolved, and the first that reads as a colour wins.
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
    // Reading the Active group keeps the cards' colours the same when the window loses focus.
    result.dark = palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
    result.label = palette.color(QPalette::Active, QPalette::Text);
    // Derived from label and dark, so both must be set before this.
    result.separator = velorin::look::withAlpha(result.label, result.dark ? 0.18 : 0.14);
    result.controlBackground = palette.color(QPalette::Active, QPalette::Base);
    result.accent = palette.color(QPalette::Active, QPalette::Highlight);
    result.canvas = palette.color(QPalette::Active, QPalette::Window);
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

    // The contrast guard, on the colours as they show. Without a background
    // colour the card shows the scheme's own, so the scheme decides whether
    // it is light.
    const QColor canvas = palette.canvas.isValid() ? palette.canvas : palette.controlBackground;
    // Stays empty without a background colour, which the tests below tell apart from a transparent
    // one: that one shows as the canvas colour.
    const std::optional<QColor> seenFill =
        style.backgroundColor ? std::optional(over(style.backgroundColor->toQColor(), canvas)) : std::nullopt;
    const bool backgroundLight = seenFill ? looksLight(*seenFill) : !palette.dark;
    const QColor seenBackground = seenFill ? *seenFill : palette.controlBackground;
    const QColor readable = backgroundLight ? QColor(Qt::black) : QColor(Qt::white);
    // The ruleset's colour is kept when just one of text and background is light. Text #eeeeee
    // (0.93) on white fails that, so the palette's label is tried; if that is light too, as in a
    // dark scheme, the name turns black.
    if (!style.cssTextColor) {
        style.labelColor = readable;
    } else if (looksLight(over(style.cssTextColor->toQColor(), seenBackground)) != backgroundLight) {
        style.labelColor = style.cssTextColor->toQColor();
    } else {
        style.labelColor = looksLight(palette.label) != backgroundLight ? palette.label : readable;
    }
    // Here a card without a background colour counts as light whatever the
    // scheme.
    if (style.cssTextColor) {
        // White text without a background colour is therefore flagged even in a dark scheme, where
        // labelColor keeps it; a preview then shows the swatch as well.
        const QColor under = seenFill ? *seenFill : QColor(Qt::white);
        style.textColorOverridden = looksLight(over(style.cssTextColor->toQColor(), under)) == looksLight(under);
    }
    // Compares brightness alone, not hue. White (1.0) on a #f5f5f5 canvas (0.961) differs by 0.039
    // and blends in. Without a background colour this is false.
    style.fillBlendsIn = seenFill && std::abs(luma(*seenFill) - luma(canvas)) < visibleLumaStep;

    style.borderStyle = borderStyleOf(ruleset);
    const std::optional<Color> border = borderColorOf(ruleset, variables);
    style.borderColor = border ? border->toQColor() : palette.separator;
    if (style.borderStyle == u"dashed")
        style.strokeDash = {6, 4};
    else if (style.borderStyle == u"dotted")
        style.strokeDash = {2, 3};
    // Selection forces the stroke on even for a border style of "none".
    style.showStroke = style.borderStyle != u"none" || selection == CardSelection::Selected;

    const bool preview = styling == CardStyling::Preview;
    // The colour as declared, alpha included, not the composite the contrast tests used.
    style.fill = preview && style.backgroundColor ? style.backgroundColor->toQColor() : palette.controlBackground;
    style.textColor = preview ? style.labelColor : palette.label;
    style.radius = preview ? style.cornerRadius : plainRadius;
    style.nameWeight = preview ? style.fontWeight : QFont::Normal;
    // Must follow the border fields and fillBlendsIn, which cardOutline() reads from style.
    style.outline = cardOutline(style, selection, styling, palette);
    if (preview && style.textColorOverridden && style.cssTextColor)
        style.swatch = style.cssTextColor->toQColor();
    return style;
}

// Reads nothing from style that depends on the selection, so one computed style can give both the
// selected and the unselected outline.
CardOutline cardOutline(const CardStyle &style, CardSelection selection, CardStyling styling,
                        const CardPalette &palette)
{
    CardOutline outline;
    if (selection == CardSelection::Selected) {
        outline.color = palette.accent;
        outline.width = 2;
        outline.glow = true;
    } else if (styling == CardStyling::Preview && (style.borderStyle != u"none" || !style.fillBlendsIn)) {
        outline.color = style.borderColor;
        outline.dash = style.strokeDash;
        // Reached without a border style when the fill stands out from the canvas by itself, so no
        // line is needed.
        outline.visible = style.borderStyle != u"none";
    } else {
        // Plain cards end here whatever border their ruleset declares, and so do previewed ones
        // without a border whose fill blends in; width and visibility keep their defaults.
        outline.color = palette.separator;
    }
    return outline;
}

} // namespace velorin::canvas
