#pragma once

#include <QRectF>
#include <QSize>

#include <utility>

class QRect;

namespace velorin::canvas {

// Where the cards of the column lie: one below the other at a fixed pitch,
// the column's inset around them, and below the last card a filler area at
// least fillerMinimumHeight tall (a click there starts a new ruleset).
// Content coordinates run from the top of the column, viewport coordinates
// from the top of what is in sight (content minus the scroll position).
//
// A value for one moment: make another after the card height, the row
// count, the viewport's size or the scroll position changed.
class CardColumnLayout
{
public:
    static constexpr qreal inset = 16;
    static constexpr qreal cardSpacing = 6;
    static constexpr qreal fillerMinimumHeight = 40;

    CardColumnLayout(qreal cardHeight, int rowCount, QSize viewport, int scrollValue);

    // A card and the spacing below it.
    qreal pitch() const;
    // Below the last card, in content coordinates.
    qreal cardsBottom() const;
    // The cards and the filler, and never less than the viewport.
    qreal contentHeight() const;

    // In viewport coordinates: a row's card across the column's width
    // (indent included), and the row whose card holds point, else -1.
    QRectF rowRect(int row) const;
    int rowAt(const QPointF &point) const;
    // The area below the last card, across the whole viewport; empty
    // without cards.
    QRectF fillerRect() const;
    // The first and last rows an exposed rectangle (viewport coordinates)
    // touches, counting the selection's glow a few pixels beyond a card.
    // Only for a column with cards.
    std::pair<int, int> rowsIn(const QRect &exposed) const;
    // The line marking a drop before row slot, or after the last card for
    // slot == rowCount; empty for any other slot.
    QRectF dropLine(qsizetype slot) const;

    // How many cards a page of the viewport holds, at least one.
    int rowsPerPage() const;
    // The scroll position that brings the row's card to the top.
    int scrollValueAtTop(int row) const;
    // The nearest scroll position that shows the row's whole card with the
    // inset around it; a card taller than the viewport shows its top.
    int scrollValueShowing(int row) const;

private:
    qreal m_cardHeight;
    int m_rowCount;
    QSize m_viewport;
    int m_scrollValue;
};

} // namespace velorin::canvas
