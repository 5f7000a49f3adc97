/*
 * Turns row numbers into rectangles and points back into rows by arithmetic on a fixed pitch,
 * without storing anything per card. Positions are worked out in content coordinates, and the
 * scroll value is subtracted or added at the border to viewport coordinates. The examples below
 * use a card height of 40, so a pitch of 46.
 */
#include "CardColumnLayout.h"

#include <QRect>

#include <algorithm>
#include <cmath>

namespace velorin::canvas {

namespace {

constexpr qreal dropLineInset = 8;
constexpr qreal dropLineHeight = 2;
constexpr qreal dropLineRaise = 4;

} // namespace

CardColumnLayout::CardColumnLayout(qreal cardHeight, int rowCount, QSize viewport, int scrollValue)
    : m_cardHeight(cardHeight)
    , m_rowCount(rowCount)
    , m_viewport(viewport)
    , m_scrollValue(scrollValue)
{
}

qreal CardColumnLayout::pitch() const
{
    return m_cardHeight + cardSpacing;
}

qreal CardColumnLayout::cardsBottom() const
{
    // The last card has no spacing below it: three cards end at 16 + 3 * 46 - 6 = 148, and no
    // cards at 16.
    return inset + m_rowCount * pitch() - (m_rowCount > 0 ? cardSpacing : 0);
}

qreal CardColumnLayout::contentHeight() const
{
    return std::max<qreal>(m_viewport.height(), cardsBottom() + inset + fillerMinimumHeight);
}

QRectF CardColumnLayout::rowRect(int row) const
{
    return QRectF(inset, inset + row * pitch() - m_scrollValue, std::max<qreal>(0, m_viewport.width() - 2 * inset),
                  m_cardHeight);
}

int CardColumnLayout::rowAt(const QPointF &point) const
{
    if (point.x() < inset || point.x() >= m_viewport.width() - inset)
        return -1;
    const qreal y = point.y() + m_scrollValue - inset;
    if (y < 0)
        return -1;
    // The division also gives a row for the gap below a card, so the remainder is tested: y = 42
    // is row 0, but 42 >= 40 means no card.
    const int row = int(y / pitch());
    if (row >= m_rowCount || y - row * pitch() >= m_cardHeight)
        return -1;
    return row;
}

QRectF CardColumnLayout::fillerRect() const
{
    if (m_rowCount == 0)
        return {};
    const qreal top = cardsBottom() + inset;
    return QRectF(0, top - m_scrollValue, m_viewport.width(), contentHeight() - top);
}

std::pair<int, int> CardColumnLayout::rowsIn(const QRect &exposed) const
{
    // Widening by one spacing brings in a neighbour whose glow reaches into the gap: content y =
    // 60 gives (60 - 22) / 46, row 0, though that card ends at 56.
    const qreal top = exposed.top() + m_scrollValue - inset - cardSpacing;
    const qreal bottom = exposed.bottom() + m_scrollValue - inset + cardSpacing;
    return {std::clamp(int(std::floor(top / pitch())), 0, m_rowCount - 1),
            std::clamp(int(std::floor(bottom / pitch())), 0, m_rowCount - 1)};
}

QRectF CardColumnLayout::dropLine(qsizetype slot) const
{
    if (slot >= 0 && slot < m_rowCount) {
        const QRectF card = rowRect(int(slot));
        return QRectF(card.left() + dropLineInset, card.top() - dropLineRaise, card.width() - 2 * dropLineInset,
                      dropLineHeight);
    }
    if (slot == m_rowCount && m_rowCount > 0) {
        const QRectF lastCard = rowRect(m_rowCount - 1);
        return QRectF(lastCard.left() + dropLineInset, lastCard.bottom() + cardSpacing,
                      lastCard.width() - 2 * dropLineInset, dropLineHeight);
    }
    return {};
}

int CardColumnLayout::rowsPerPage() const
{
    return std::max(1, int(m_viewport.height() / pitch()));
}

int CardColumnLayout::scrollValueAtTop(int row) const
{
    return int(inset + row * pitch());
}

int CardColumnLayout::scrollValueShowing(int row) const
{
    const qreal cardTop = inset + row * pitch(); // content coordinates
    const qreal top = cardTop - inset;
    const qreal bottom = cardTop + m_cardHeight + inset;
    int value = m_scrollValue;
    // For row 2 in a viewport of 100 scrolled to 0, bottom is 164 and the value becomes 64. The
    // test for the top comes second so that it wins when both cannot fit.
    if (bottom > value + m_viewport.height())
        value = int(std::ceil(bottom)) - m_viewport.height();
    if (top < value)
        value = int(std::floor(top));
    return value;
}

} // namespace velorin::canvas
