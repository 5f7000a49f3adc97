/*
 * Turns a ruleset into plain display values and draws them as a card. cardAppearance() resolves
 * the style, the shortened texts and the strip's background once; layout() then derives the
 * rectangles from those values, the row and the state. Painting, hit testing and the check for cut
 * text all go through layout(), so they agree as long as they are given the same appearance, row
 * and state. The fonts and the content height are fixed at construction, and the card's height
 * then varies with the styling alone, not with what the card holds.
 */
#include "CardPainter.h"

#include "NodeSelector.h"

#include "look/Fonts.h"
#include "look/Palette.h"
#include "look/ShownText.h"
#include "model/MediaQueryText.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace velorin::canvas {

namespace {

constexpr qreal indentStep = 20;
constexpr qreal horizontalPadding = 16;
constexpr qreal previewPadding = 14;
constexpr qreal plainPadding = 10;
constexpr qreal headerSpacing = 6;
constexpr qreal markerWidth = 14;
constexpr qreal wideMarkerWidth = 22;
constexpr qreal swatchSide = 7;
constexpr qreal badgeHorizontalPadding = 7;
constexpr qreal badgeVerticalPadding = 3;
constexpr qreal badgeSymbolSize = 10;
constexpr qreal badgeSpacing = 4;
constexpr qreal stripWidth = 56;
constexpr qreal ruleWidth = 1;
constexpr qreal buttonSymbolSize = 11;
constexpr qreal buttonPadding = 6;
constexpr qreal buttonSpacing = 6;
constexpr qreal buttonTrailingPadding = 8;
// The strip is 56 wide, so this radius ends 2 pixels beyond its left and right sides; farther up
// and down the last colour carries on, as Qt pads a gradient by default.
constexpr qreal radialGradientRadius = 30;
constexpr qreal selectionShadowBlur = 4;
constexpr qreal focusRingGap = 1.5;
constexpr qreal focusRingWidth = 2;

// Where the media badge draws its symbol and its text.
QRectF badgeSymbolRect(const QRectF &badge)
{
    return {badge.left() + badgeHorizontalPadding, badge.center().y() - badgeSymbolSize / 2, badgeSymbolSize,
            badgeSymbolSize};
}

QRectF badgeTextRect(const QRectF &badge)
{
    const qreal left = badgeSymbolRect(badge).right() + badgeSpacing;
    return {left, badge.top(), badge.right() - badgeHorizontalPadding - left, badge.height()};
}

// Widths for the name and the badge when both want more than there is:
// each keeps its own width if it fits in half, the other takes the rest.
std::pair<qreal, qreal> shareWidth(qreal first, qreal second, qreal available)
{
    // With 200 to share, wishes of 300 and 80 give 120 and 80, since 80 fits in half; 300 and 150
    // give 100 each. Less than nothing to share counts as 0.
    available = std::max<qreal>(0, available);
    if (first + second <= available)
        return {first, second};
    const qreal half = available / 2;
    if (first <= half)
        return {first, available - first};
    if (second <= half)
        return {available - second, second};
    return {half, half};
}

// The path of a rounded rectangle whose radius is kept within its size.
QPainterPath roundedPath(const QRectF &rect, qreal radius)
{
    // The cap at half the shorter side turns a large radius into a pill shape. A negative radius,
    // as paintOutline() passes for a square card once the inset is taken off, becomes 0 and gives
    // a plain rectangle.
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    if (radius <= 0)
        path.addRect(rect);
    else
        path.addRoundedRect(rect, radius, radius);
    return path;
}

// The width the hover buttons take, with the space after them.
qreal hoverButtonsWidth(bool offersMediaQuery)
{
    // A face is 11 + 2 * 6 = 23 wide, so one button takes 31 and two take 60. This must stay in
    // step with placeHoverButtons(), or the name would run under the buttons or end too early.
    const qreal face = buttonSymbolSize + 2 * buttonPadding;
    return (offersMediaQuery ? 2 * face + buttonSpacing : face) + buttonTrailingPadding;
}

// The hover buttons at the trailing end of the card's content, before the
// strip when there is one, so that they hide neither the strip nor the
// name; the media button last.
void placeHoverButtons(CardPainter::Geometry &g, qreal contentRight, bool offersMediaQuery)
{
    // Works from right to left: with contentRight at 400 and both buttons, the media button spans
    // 369 to 392 and the add button 340 to 363. Without the media button the add button moves into
    // its place, and g.mediaButton stays empty, which the hit test and the painting check.
    const qreal face = buttonSymbolSize + 2 * buttonPadding;
    qreal right = contentRight - buttonTrailingPadding;
    if (offersMediaQuery) {
        g.mediaButton = QRectF(right - face, g.body.center().y() - face / 2, face, face);
        right = g.mediaButton.left() - buttonSpacing;
    }
    g.addButton = QRectF(right - face, g.body.center().y() - face / 2, face, face);
}

// The strip's image, scaled to fill it with its middle shown; while it
// loads a faint fill, and when it cannot be read the photo placeholder.
void paintStripImage(QPainter &painter, const QRectF &strip, const ImageCache::Handle &image, const QColor &primary)
{
    if (image && image->status == ImageCache::Status::Ready) {
        const QSizeF size = image->image.size();
        // The larger ratio makes the image cover the strip, and what sticks out is cut equally on
        // both sides. An image of 560 by 240 in a strip of 56 by 48 gives the ratios 0.1 and 0.2;
        // at 0.2 the strip shows 280 by 240 of the image, starting 140 from its left.
        const qreal scale = std::max(strip.width() / size.width(), strip.height() / size.height());
        const QSizeF shown(strip.width() / scale, strip.height() / scale);
        const QPointF corner((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2);
        const QRectF source(corner, shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(strip, image->image, source);
        return;
    }
    const QColor secondary = velorin::look::withAlpha(primary, 0.5);
    painter.fillRect(strip, velorin::look::withAlpha(secondary, 0.08));
    // A missing handle, left so when there is no cache or no source, is drawn like a failed load.
    // An image still on its way gets the fill alone.
    if (!image || image->status == ImageCache::Status::Failed) {
        const QRectF symbol(strip.center() - QPointF(9, 8), QSizeF(18, 16));
        paintSymbol(painter, CardSymbol::Photo, symbol, secondary, 1.2);
    }
}

// The gradient's colours spread evenly from top to bottom, or around the
// strip's centre for a radial one; a single colour fills it.
void paintStripGradient(QPainter &painter, const QRectF &strip, const BackgroundPreview &preview)
{
    QGradientStops stops;
    const qsizetype count = preview.colors.size();
    // Three colours land at 0, 0.5 and 1. A single colour is placed at 0 without the division,
    // which would be by zero, and is repeated at 1 below.
    for (qsizetype i = 0; i < count; ++i)
        stops.append({count == 1 ? 0.0 : double(i) / double(count - 1), preview.colors[i]});
    if (count == 1)
        stops.append({1.0, preview.colors.front()});
    if (preview.kind == BackgroundPreview::Kind::RadialGradient) {
        QRadialGradient gradient(strip.center(), radialGradientRadius);
        gradient.setStops(stops);
        painter.fillRect(strip, gradient);
    } else {
        QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
        gradient.setStops(stops);
        painter.fillRect(strip, gradient);
    }
}

void paintSwatch(QPainter &painter, const QRectF &swatch, const QColor &color)
{
    // The outline is half a pixel wide, so drawing the ellipse 0.25 further in keeps the stroke
    // within the swatch's rectangle.
    painter.setBrush(color);
    painter.setPen(QPen(QColor(0, 0, 0, 38), 0.5));
    painter.drawEllipse(swatch.adjusted(0.25, 0.25, -0.25, -0.25));
}

// Around the card, clear of its outline and glow.
void paintFocusRing(QPainter &painter, const QRectF &body, qreal radius, const QColor &color)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, focusRingWidth));
    // The pen straddles its path, so a path 2.5 outside the body puts the ring between 1.5 and 3.5
    // from it. The radius grows by the same 2.5 to keep the ring's corners parallel to the card's.
    const qreal spread = focusRingGap + focusRingWidth / 2;
    painter.drawPath(roundedPath(body.adjusted(-spread, -spread, spread, spread), radius + spread));
    painter.restore();
}

} // namespace

// What every step of painting one card reads.
struct CardPainter::Painting
{
    // References only: the struct is valid just within the paint() call whose geometry and
    // arguments it points to.
    QPainter &painter;
    const Geometry &geometry;
    const CardAppearance &appearance;
    const State &state;
};

// Does the work that depends on the ruleset's text ahead of painting, so that layout() and paint()
// need neither the ruleset nor the variables. images may be null; the strip then has no image to
// show.
CardAppearance cardAppearance(const model::CSSRuleset &ruleset, const model::CSSVariables &variables,
                              const std::optional<QUrl> &fileUrl, CardSelection selection, CardStyling styling,
                              const CardPalette &palette, ImageCache *images)
{
    CardAppearance appearance;
    appearance.style = cardStyle(ruleset, variables, selection, styling, palette);
    const NodeSelector selector(ruleset.selector());
    const QString symbol = selector.prefixSymbol();
    if (symbol == u"character")
        appearance.prefixSymbol = CardSymbol::Character;
    else if (symbol == u"app")
        appearance.prefixSymbol = CardSymbol::App;
    appearance.prefixLabel = selector.prefixLabel();
    // A card lays out and measures only what one line can show, so a
    // selector list of thousands of characters paints as fast as a short one.
    appearance.displayName = velorin::look::shownLine(selector.displayName());
    appearance.selector = velorin::look::shownLine(ruleset.selector());
    appearance.indentLevel = selector.indentLevel();
    if (const std::optional<QString> &media = ruleset.mediaQuery()) {
        appearance.mediaBadge = velorin::look::shownLine(model::stripOuterParens(*media));
        // Having a media query at all, even an empty one, takes the wrap button away. The badge is
        // a separate matter and needs text.
        appearance.offersMediaQuery = false;
        // An empty condition shows no badge, however it is displayed.
        if (media->isEmpty())
            appearance.mediaBadge.clear();
    }
    appearance.primary = palette.label;
    // The background is resolved, and an image asked of the cache, only for cards that show a
    // strip.
    appearance.showsStrip = styling == CardStyling::Preview && hasBackgroundImage(ruleset);
    if (appearance.showsStrip) {
        appearance.background = backgroundPreview(resolvedBackgroundValue(ruleset, variables), fileUrl);
        if (appearance.background.source && images)
            appearance.image = images->image(*appearance.background.source);
    }
    return appearance;
}

CardPainter::CardPainter()
    : m_monospace(velorin::look::monospaceFont(14, QFont::Normal))
    , m_markerFont(velorin::look::monospaceFont(11, QFont::Medium))
    , m_badgeFont(velorin::look::monospaceFont(11, QFont::Normal))
{
    const qreal nameHeight = QFontMetricsF(m_monospace).height();
    const qreal badgeHeight = std::max(QFontMetricsF(m_badgeFont).height(), badgeSymbolSize) + 2 * badgeVerticalPadding;
    const qreal buttonHeight = buttonSymbolSize + 2 * buttonPadding;
    // The tallest of the three sets the height for all cards. The last term covers the hover
    // buttons, which may reach into the padding: 23 high less 2 * 10 leaves 3, so even with the
    // smaller, plain padding a card is at least as high as a button. Rounding up keeps the height
    // whole.
    m_contentHeight = std::ceil(std::max({nameHeight + 2, badgeHeight, buttonHeight - 2 * plainPadding}));
}

qreal CardPainter::cardHeight() const
{
    return m_contentHeight + 2 * (m_styling == CardStyling::Preview ? previewPadding : plainPadding);
}

QFont CardPainter::nameFont(QFont::Weight weight) const
{
    QFont font = m_monospace;
    font.setWeight(weight);
    return font;
}

QFont CardPainter::editorFont() const
{
    return nameFont(QFont::DemiBold);
}

// Lays the header out from left to right: marker and name, or the rename field instead, then the
// swatch and the badge. Rectangles of parts that are not present stay empty, and the callers test
// for that. The vertical padding follows the painter's styling, so the row should have the height
// cardHeight() gives.
CardPainter::Geometry CardPainter::layout(const CardAppearance &appearance, const QRectF &row, const State &state) const
{
    Geometry g;
    // The extra indent may be negative: level 1 with -2 gives 0 and not -20. When the indent
    // exceeds the row, the body's width is held at 0.
    const qreal indent = indentStep * std::max(0, appearance.indentLevel + state.extraIndent);
    g.body = QRectF(row.left() + indent, row.top(), std::max<qreal>(0, row.width() - indent), row.height());
    qreal contentRight = g.body.right();
    if (appearance.showsStrip) {
        g.strip = QRectF(g.body.right() - stripWidth, g.body.top(), stripWidth, g.body.height());
        g.rule = QRectF(g.strip.left() - ruleWidth, g.body.top(), ruleWidth, g.body.height());
        contentRight = g.rule.left();
    }
    const qreal padding = m_styling == CardStyling::Preview ? previewPadding : plainPadding;
    // While the hover buttons show, the name, swatch and badge end before
    // them.
    const qreal headerRight = state.hover > 0
        ? contentRight - hoverButtonsWidth(appearance.offersMediaQuery) - headerSpacing
        : contentRight - horizontalPadding;
    // In a body from 0 to 400 without a strip the header spans 16 to 384; with two hover buttons
    // it ends at 400 - 60 - 6 = 334. The change comes at once with the first hover value above 0,
    // while the buttons themselves fade in.
    g.header = QRectF(g.body.left() + horizontalPadding, g.body.top() + padding,
                      std::max<qreal>(0, headerRight - g.body.left() - horizontalPadding), m_contentHeight);
    const qreal middle = g.header.center().y();

    // What follows the name: the swatch and the badge, at their own widths.
    qreal badgeWidth = naturalBadgeWidth(appearance.mediaBadge);
    // Holds the gaps and the swatch but not the badge's width, which shareWidth() weighs against
    // the name or the field.
    const qreal trailing =
        (appearance.style.swatch ? headerSpacing + swatchSide : 0) + (badgeWidth > 0 ? headerSpacing : 0);

    qreal x = g.header.left();
    if (state.editing) {
        // The field takes what the swatch and the badge leave.
        const qreal rest = g.header.width() - trailing;
        // The field asks for the whole rest, so the badge keeps its width up to half of it: of
        // 200, a badge of 40 leaves 160, and one of 150 is cut to 100. Without a badge the field
        // gets everything.
        const auto [fieldWidth, badge] = shareWidth(rest, badgeWidth, rest);
        badgeWidth = badge;
        g.editor = QRectF(x, g.header.top(), std::max<qreal>(0, fieldWidth), m_contentHeight);
        x = g.editor.right();
    } else {
        const bool wide = !appearance.prefixSymbol && appearance.prefixLabel == u"/>";
        const qreal marker = wide ? wideMarkerWidth : markerWidth;
        g.marker = QRectF(x, g.header.top(), marker, m_contentHeight);
        x += marker + headerSpacing;
        // No width while the card is not being renamed, but the position is already the one the
        // field would start at.
        g.editor = QRectF(g.marker.left(), g.header.top(), 0, m_contentHeight);
        const qreal nameNatural =
            QFontMetricsF(nameFont(appearance.style.nameWeight)).horizontalAdvance(appearance.displayName);
        // When both fit, the name gets just its natural width, so the swatch and badge follow the
        // text directly instead of standing at the header's right end. The name was measured in
        // its own weight, since a heavier font can be wider.
        const auto [nameWidth, badge] = shareWidth(nameNatural, badgeWidth, g.header.right() - x - trailing);
        badgeWidth = badge;
        g.name = QRectF(x, g.header.top(), nameWidth, m_contentHeight);
        x = g.name.right();
    }
    if (appearance.style.swatch) {
        x += headerSpacing;
        g.swatch = QRectF(x, middle - swatchSide / 2, swatchSide, swatchSide);
        x = g.swatch.right();
    }
    if (badgeWidth > 0) {
        x += headerSpacing;
        // The same sum as in the constructor, so the badge is no higher than the content it is
        // centred in.
        const qreal height = std::max(QFontMetricsF(m_badgeFont).height(), badgeSymbolSize) + 2 * badgeVerticalPadding;
        g.badge = QRectF(x, middle - height / 2, badgeWidth, height);
    }
    // The buttons get their places whatever state.hover is; only painting them depends on it.
    placeHoverButtons(g, contentRight, appearance.offersMediaQuery);
    return g;
}

qreal CardPainter::naturalBadgeWidth(const QString &mediaBadge) const
{
    if (mediaBadge.isEmpty())
        return 0;
    // Mirrors badgeSymbolRect() and badgeTextRect(): 7 + 10 + 4 + text + 7, so a text 100 wide
    // needs a badge of 128. Change them together, or the text is cut although there was room.
    return badgeHorizontalPadding + badgeSymbolSize + badgeSpacing
        + QFontMetricsF(m_badgeFont).horizontalAdvance(mediaBadge) + badgeHorizontalPadding;
}

// Computes the layout anew, so state must carry the indent the card was painted with, or the hits
// miss the buttons seen. It does not look at state.hover itself: whether the buttons show is for
// the caller to consider.
CardButton CardPainter::buttonAt(const CardAppearance &appearance, const QRectF &row, const State &state,
                                 const QPointF &point) const
{
    const Geometry g = layout(appearance, row, state);
    // Hits count within the circle drawn, not its square: for a face of 23 the squared radius is
    // 132.25, so a point 8 right and 8 down of the centre (128) hits and one 10 and 10 away (200)
    // misses. Without the check for an empty face, an absent media button would be hit at the
    // point 0, 0.
    const auto hits = [&point](const QRectF &face) {
        if (face.isEmpty())
            return false;
        const QPointF d = point - face.center();
        return d.x() * d.x() + d.y() * d.y() <= face.width() * face.width() / 4;
    };
    if (hits(g.addButton))
        return CardButton::AddRelatedRuleset;
    if (hits(g.mediaButton))
        return CardButton::WrapInMediaQuery;
    return CardButton::None;
}

void CardPainter::paint(QPainter &painter, const QRectF &row, const CardAppearance &appearance,
                        const State &state) const
{
    const Geometry g = layout(appearance, row, state);
    const Painting card{painter, g, appearance, state};
    painter.save();
    // Multiplied rather than set, so that an opacity the caller has put on the painter still
    // counts. The restore at the end undoes it along with the render hints.
    painter.setOpacity(painter.opacity() * state.opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // One path serves both the fill and the strip's clip, which gives the strip the card's rounded
    // corners.
    const QPainterPath body = roundedPath(g.body, appearance.style.radius);

    painter.setPen(Qt::NoPen);
    painter.setBrush(appearance.style.fill);
    painter.drawPath(body);

    if (appearance.showsStrip)
        paintStrip(card, body);
    if (!state.editing)
        paintMarkerAndName(card);
    if (appearance.style.swatch)
        paintSwatch(painter, g.swatch, *appearance.style.swatch);
    if (!g.badge.isEmpty())
        paintMediaBadge(card);
    // After the strip, which reaches the card's right edge and would otherwise cover the outline
    // there. The hover buttons come last, on top of everything else.
    paintOutlines(card);
    if (state.focusRing)
        paintFocusRing(painter, g.body, appearance.style.radius, *state.focusRing);
    if (state.hover > 0)
        paintHoverButtons(card);
    painter.restore();
}

void CardPainter::paintStrip(const Painting &card, const QPainterPath &body) const
{
    QPainter &painter = card.painter;
    const QRectF &strip = card.geometry.strip;
    painter.save();
    // Intersecting keeps a clip already set on the painter; replacing it would let the strip draw
    // outside it.
    painter.setClipPath(body, Qt::IntersectClip);
    painter.fillRect(card.geometry.rule, velorin::look::withAlpha(card.appearance.primary, 0.07));
    const BackgroundPreview &preview = card.appearance.background;
    switch (preview.kind) {
    case BackgroundPreview::Kind::Nothing:
        break;
    case BackgroundPreview::Kind::Image:
        paintStripImage(painter, strip, card.appearance.image, card.appearance.primary);
        break;
    case BackgroundPreview::Kind::LinearGradient:
    case BackgroundPreview::Kind::RadialGradient:
        paintStripGradient(painter, strip, preview);
        break;
    }
    painter.restore();
}

void CardPainter::paintMarkerAndName(const Painting &card) const
{
    QPainter &painter = card.painter;
    const Geometry &g = card.geometry;
    const CardAppearance &appearance = card.appearance;
    const CardStyle &style = appearance.style;
    const QColor faded = velorin::look::withAlpha(style.textColor, 0.5);
    if (appearance.prefixSymbol) {
        const QRectF symbol(g.marker.left(), g.marker.center().y() - 5, 10, 10);
        paintSymbol(painter, *appearance.prefixSymbol, symbol, faded, 1.3);
    } else {
        painter.setFont(m_markerFont);
        painter.setPen(faded);
        painter.drawText(g.marker, Qt::AlignLeft | Qt::AlignVCenter, appearance.prefixLabel);
    }
    const QFont font = nameFont(style.nameWeight);
    painter.setFont(font);
    painter.setPen(style.textColor);
    // A name that fits has exactly its natural width here, so the half pixel keeps rounding from
    // putting an ellipsis on it. cutText() allows the same amount.
    const QString name = QFontMetricsF(font).elidedText(appearance.displayName, Qt::ElideRight, g.name.width() + 0.5);
    painter.drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
}

void CardPainter::paintMediaBadge(const Painting &card) const
{
    QPainter &painter = card.painter;
    const QRectF &badge = card.geometry.badge;
    const QColor &textColor = card.appearance.style.textColor;
    // Half the height makes the ends of the badge full half circles.
    const qreal radius = badge.height() / 2;
    painter.setBrush(velorin::look::withAlpha(textColor, 0.08));
    painter.setPen(QPen(velorin::look::withAlpha(textColor, 0.15), 0.5));
    painter.drawRoundedRect(badge.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    const QColor ink = velorin::look::withAlpha(textColor, 0.7);
    paintSymbol(painter, CardSymbol::SplitRectangle, badgeSymbolRect(badge), ink, 1.1);
    const QRectF text = badgeTextRect(badge);
    painter.setFont(m_badgeFont);
    painter.setPen(ink);
    // Cut in the middle, so that both the beginning and the end of a long condition stay readable.
    painter.drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(m_badgeFont).elidedText(card.appearance.mediaBadge, Qt::ElideMiddle, text.width() + 0.5));
}

void CardPainter::paintOutlines(const Painting &card) const
{
    const CardStyle &style = card.appearance.style;
    const State &state = card.state;
    const QRectF &body = card.geometry.body;
    // Cross-fades the two outlines: at a progress of 0.25 the earlier one is drawn at 0.75 and the
    // current one at 0.25. With no earlier outline, or once the progress reaches 1, the current
    // one is drawn alone in full.
    if (state.fadingOutline && state.outlineProgress < 1) {
        paintOutline(card.painter, body, style.radius, *state.fadingOutline, 1 - state.outlineProgress);
        paintOutline(card.painter, body, style.radius, style.outline, state.outlineProgress);
    } else {
        paintOutline(card.painter, body, style.radius, style.outline, 1);
    }
}

void CardPainter::paintHoverButtons(const Painting &card) const
{
    QPainter &painter = card.painter;
    const Geometry &g = card.geometry;
    const State &state = card.state;
    const QColor &color = card.appearance.style.textColor;
    painter.save();
    // The buttons grow from a little smaller as they fade in.
    const qreal scale = 0.85 + 0.15 * state.hover;
    // Both buttons scale about their common centre, so they move as one group. Moving that centre
    // to the origin before scaling, and back after, keeps them in place; at a hover of 0.5 the
    // scale is 0.925.
    const QRectF buttons = g.addButton.united(g.mediaButton.isEmpty() ? g.addButton : g.mediaButton);
    painter.translate(buttons.center());
    painter.scale(scale, scale);
    painter.translate(-buttons.center());
    painter.setOpacity(painter.opacity() * state.hover);
    paintHoverButton(painter, g.addButton, CardSymbol::Plus, color, state.pressed == CardButton::AddRelatedRuleset);
    if (!g.mediaButton.isEmpty())
        paintHoverButton(painter, g.mediaButton, CardSymbol::SplitRectangle, color,
                         state.pressed == CardButton::WrapInMediaQuery);
    painter.restore();
}

// Compares the natural widths with those layout() gives, allowing the half pixel that painting
// allows, so that a text is returned when an ellipsis shows. The result depends on the state: a
// name that fits may be cut once the hover buttons take their room.
QString CardPainter::cutText(const CardAppearance &appearance, const QRectF &row, const State &state) const
{
    if (state.editing)
        return {};
    const Geometry g = layout(appearance, row, state);
    const bool nameCut = QFontMetricsF(nameFont(appearance.style.nameWeight)).horizontalAdvance(appearance.displayName)
        > g.name.width() + 0.5;
    const bool badgeCut = !appearance.mediaBadge.isEmpty()
        && QFontMetricsF(m_badgeFont).horizontalAdvance(appearance.mediaBadge) > badgeTextRect(g.badge).width() + 0.5;
    if (!nameCut && !badgeCut)
        return {};
    // Gives the selector and not the display name, with the media condition on a second line, even
    // if only one of the two was cut.
    return appearance.mediaBadge.isEmpty() ? appearance.selector : appearance.selector + u'\n' + appearance.mediaBadge;
}

void CardPainter::paintOutline(QPainter &painter, const QRectF &body, qreal radius, const CardOutline &outline,
                               qreal opacity) const
{
    if (!outline.visible || opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setBrush(Qt::NoBrush);
    if (outline.glow) {
        // A soft glow just outside the card, fading over a few pixels.
        for (int step = 1; step <= int(selectionShadowBlur); ++step) {
            const qreal spread = step - 0.5;
            const qreal alpha = 0.12 * (1.0 - step / (selectionShadowBlur + 1));
            painter.setPen(QPen(velorin::look::withAlpha(outline.color, alpha), 1));
            painter.drawPath(roundedPath(body.adjusted(-spread, -spread, spread, spread), radius + spread));
        }
    }
    QPen pen(outline.color, outline.width);
    if (!outline.dash.isEmpty()) {
        // Qt counts dash lengths in pen widths, so a dash of 6 with a pen of 1.5 must be passed as
        // 4. This relies on a dashed outline having a width above 0.
        QList<qreal> pattern;
        for (const qreal length : outline.dash)
            pattern.append(length / outline.width);
        pen.setDashPattern(pattern);
    }
    painter.setPen(pen);
    // Keeps the whole stroke inside the body: a width of 2 moves the path in by 1 and turns a
    // radius of 8 into 7, so the outer edge still follows the card's corner.
    const qreal inset = outline.width / 2;
    painter.drawPath(roundedPath(body.adjusted(inset, inset, -inset, -inset), radius - inset));
    painter.restore();
}

void CardPainter::paintHoverButton(QPainter &painter, const QRectF &face, CardSymbol symbol, const QColor &color,
                                   bool pressed) const
{
    // A pressed button shows by a fill of twice the strength; its border and symbol stay the same.
    painter.setBrush(velorin::look::withAlpha(color, pressed ? 0.16 : 0.08));
    painter.setPen(QPen(velorin::look::withAlpha(color, 0.15), 0.5));
    painter.drawEllipse(face.adjusted(0.25, 0.25, -0.25, -0.25));
    const QRectF box(face.center() - QPointF(buttonSymbolSize / 2, buttonSymbolSize / 2),
                     QSizeF(buttonSymbolSize, buttonSymbolSize));
    paintSymbol(painter, symbol, box, velorin::look::withAlpha(color, 0.7), 1.4);
}

} // namespace velorin::canvas
