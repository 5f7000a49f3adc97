#pragma once

#include "model/CSSRuleset.h"
#include "model/Color.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <optional>

class QPalette;

namespace velorin::canvas {

// The system colours a card falls back on, taken from the palette of the
// view that draws it.
struct CardPalette
{
    bool dark = false;        // the desktop is in its dark scheme
    QColor label;             // primary text, following the scheme
    QColor separator;         // hairlines
    QColor controlBackground; // the fill of a card without its own
    QColor accent;            // selection
    QColor canvas;            // behind the cards: what a translucent fill shows

    // Dark when the window background is dark (Qt 6.4 has no scheme query).
    static CardPalette fromPalette(const QPalette &palette);
    friend bool operator==(const CardPalette &, const CardPalette &) = default;
};

// How whether a card is selected and whether it previews its ruleset's own
// styles.
enum class CardSelection { Unselected, Selected };
enum class CardStyling { Plain, Preview };

// The line around a card, and the accent glow of a selected one.
struct CardOutline
{
    QColor color;
    qreal width = 1;
    QList<qreal> dash; // dash and gap lengths; empty for a solid line
    bool visible = true;
    bool glow = false;
};

// What a card draws, computed from its ruleset's declarations (var()
// references resolved against the file's variables), the selection, the
// styling preference and the palette.
struct CardStyle
{
    // The ruleset's own values, whatever the styling preference.
    std::optional<model::Color> backgroundColor; // background-color, else background
    std::optional<model::Color> cssTextColor;    // color
    double cornerRadius = 0;                     // border-radius, 0 without
    QFont::Weight fontWeight = QFont::Normal;
    // The name's colour with the contrast guard: the ruleset's text colour
    // where it reads on the background, else the scheme's label colour where
    // that does, else black or white. Colours are compared as they show:
    // a translucent background over the canvas, a translucent text colour
    // over the background.
    QColor labelColor;
    // The ruleset's text colour has the lightness of its background.
    bool textColorOverridden = false;
    // The card's own fill, as it shows over the canvas, is hardly told from
    // the canvas (a transparent background, or one of the canvas's shade):
    // without a border of its own the card keeps a hairline outline.
    bool fillBlendsIn = false;
    QString borderStyle;     // border-style, else the keyword in border, else "none"
    QColor borderColor;      // border-color, else the colour in border, else the separator
    QList<qreal> strokeDash; // dash and gap lengths; empty for a solid line
    bool showStroke = false;

    // What is drawn, with the styling preference applied.
    QColor fill;
    QColor textColor;
    qreal radius = 0;
    QFont::Weight nameWeight = QFont::Normal;
    CardOutline outline;
    // The small circle of the text colour after the name; none when absent.
    std::optional<QColor> swatch;
};

CardStyle cardStyle(const model::CSSRuleset &ruleset, const model::CSSVariables &variables, CardSelection selection,
                    CardStyling styling, const CardPalette &palette);

// The outline of a card with style, had it that selection: a selected card
// has a 2-pixel solid accent line and glow; an unselected one its ruleset's
// border with the preview (hidden for no border style), else a 1-pixel
// separator line.
CardOutline cardOutline(const CardStyle &style, CardSelection selection, CardStyling styling,
                        const CardPalette &palette);

} // namespace velorin::canvas
