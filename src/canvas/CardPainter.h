#pragma once

#include "CardBackground.h"
#include "CardStyle.h"
#include "CardSymbols.h"
#include "ImageCache.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QPainterPath;

namespace velorin::canvas {

// Everything a card shows of its ruleset, computed once per change of the
// ruleset, the file's variables, the selection, the styling preference or
// the palette, and drawn by CardPainter as often as needed.
struct CardAppearance
{
    CardStyle style;
    std::optional<CardSymbol> prefixSymbol; // else prefixLabel is drawn
    QString prefixLabel;
    // The texts below are as one line shows them (look::shownLine()): a
    // selector list of thousands of characters is cut, in the model only.
    QString displayName;
    QString selector;    // as written: what a cut name shows in its tooltip
    int indentLevel = 0; // the selector's own, without the column's extra
    // The media condition for the badge; empty: no badge.
    QString mediaBadge;
    // "Wrap in Media Query…" is offered only to a ruleset without any
    // condition (an empty one included).
    bool offersMediaQuery = true;
    bool showsStrip = false;
    BackgroundPreview background;
    ImageCache::Handle image; // for an image with a source
    QColor primary;           // the palette's label colour, for faint marks
};

// Computes a card's appearance. images may be null (no image is read).
CardAppearance cardAppearance(const model::CSSRuleset &ruleset, const model::CSSVariables &variables,
                              const std::optional<QUrl> &fileUrl, CardSelection selection, CardStyling styling,
                              const CardPalette &palette, ImageCache *images);

// The hover buttons of a card.
enum class CardButton { None, AddRelatedRuleset, WrapInMediaQuery };

// Lays out and paints one card in the rectangle of its row (the whole
// width of the column, indent included, as tall as cardHeight()). Every
// card of one styling has the same height: the header is as tall as its
// tallest possible element, badge or not.
class CardPainter
{
public:
    CardPainter();

    void setStyling(CardStyling styling) { m_styling = styling; }
    CardStyling styling() const { return m_styling; }
    qreal cardHeight() const;

    // How a card is being shown besides its appearance.
    struct State
    {
        int extraIndent = 0;
        qreal opacity = 1;    // dimmed while dragged
        qreal hover = 0;      // 0: no hover buttons, 1: fully shown
        bool editing = false; // the inline field covers marker and name
        CardButton pressed = CardButton::None;
        // While the focus moves: the outline the card had, fading out as
        // its own fades in over outlineProgress from 0 to 1.
        std::optional<CardOutline> fadingOutline;
        qreal outlineProgress = 1;
        // The keyboard stands on this card: a ring in this colour around
        // the card, clear of its outline and glow, within the spacing that
        // parts it from its neighbours.
        std::optional<QColor> focusRing;
    };

    struct Geometry
    {
        QRectF body;
        QRectF header; // inside the padding
        QRectF marker;
        QRectF name;
        QRectF swatch;
        QRectF badge;
        QRectF rule;
        QRectF strip;
        QRectF editor; // the inline field: marker and name together
        QRectF addButton;
        QRectF mediaButton; // empty when not offered
    };
    Geometry layout(const CardAppearance &appearance, const QRectF &row, const State &state) const;

    // The hover button at point, for a card whose buttons show.
    CardButton buttonAt(const CardAppearance &appearance, const QRectF &row, const State &state,
                        const QPointF &point) const;

    void paint(QPainter &painter, const QRectF &row, const CardAppearance &appearance, const State &state) const;

    // The card's whole name and media condition, for a tooltip, when the
    // card cuts either of them short; empty when it shows both whole.
    QString cutText(const CardAppearance &appearance, const QRectF &row, const State &state) const;

    // The fonts of the name (in the card's weight) and of the inline field.
    QFont nameFont(QFont::Weight weight) const;
    QFont editorFont() const;

private:
    qreal naturalBadgeWidth(const QString &mediaBadge) const;

    struct Painting;
    // The steps of paint(), in the order they draw.
    void paintStrip(const Painting &card, const QPainterPath &body) const;
    void paintMarkerAndName(const Painting &card) const;
    void paintMediaBadge(const Painting &card) const;
    void paintOutlines(const Painting &card) const;
    void paintHoverButtons(const Painting &card) const;
    void paintOutline(QPainter &painter, const QRectF &body, qreal radius, const CardOutline &outline,
                      qreal opacity) const;
    void paintHoverButton(QPainter &painter, const QRectF &face, CardSymbol symbol, const QColor &color,
                          bool pressed) const;

    CardStyling m_styling = CardStyling::Preview;
    QFont m_monospace;
    QFont m_markerFont;
    QFont m_badgeFont;
    qreal m_contentHeight = 0;
};

} // namespace velorin::canvas
