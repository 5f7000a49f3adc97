/*
 * Works out where a keyword would place flex items in a small box, and fills them as rounded
 * rectangles. paint() takes the geometry from items(), which depends only on the kind, the keyword
 * and the box size; the two static helpers hold the spacing arithmetic. An unknown keyword leaves
 * the justify-content picture empty, while the two align kinds fall back to the flex-start
 * placement. The no-wrap and wrap kinds ignore the keyword.
 */
#include "FlexDiagrams.h"

#include "PickerLook.h"
#include "look/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace velorin::pickers {

QColor itemColor(bool selected, const QPalette &palette)
{
    return selected ? velorin::look::accentColor(palette) : velorin::look::secondaryTextColor(palette);
}

// Each known keyword reduces to a first edge and a constant pitch. For width 61, barWidth 7 and
// margin 5, inner is 51 and packed is 27: flex-start gives 5, 15, 25, flex-end 29, 39, 49 and
// center 17, 27, 37.
QList<qreal> FlexDiagram::justifyXPositions(QStringView value, qreal width, qreal barWidth, qreal margin)
{
    const qreal inner = width - 2 * margin;
    const qreal packed = 3 * barWidth + 6; // the group with gaps of 3
    QList<qreal> edges;
    const auto fill = [&edges](qreal first, qreal pitch) {
        for (int i = 0; i < 3; ++i)
            edges.append(first + i * pitch);
    };
    if (value == u"flex-start") {
        fill(margin, barWidth + 3);
    } else if (value == u"flex-end") {
        fill(width - margin - packed, barWidth + 3);
    } else if (value == u"center") {
        fill((width - packed) / 2, barWidth + 3);
    } else if (value == u"space-between") {
        // Two gaps share the free 51 - 21 = 30, so the pitch is 22 and the edges are 5, 27, 49;
        // the last bar ends at 56, where the margin begins.
        fill(margin, barWidth + (inner - 3 * barWidth) / 2);
    } else if (value == u"space-around") {
        // Each bar gets 30 / 3 = 10 of space, half on either side: edges 10, 27, 44.
        const qreal space = (inner - 3 * barWidth) / 3;
        fill(margin + space / 2, space + barWidth);
    } else if (value == u"space-evenly") {
        // Four equal spaces of 7.5, the outer ones included: edges 12.5, 27, 41.5.
        const qreal space = (inner - 3 * barWidth) / 4;
        fill(margin + space, space + barWidth);
    }
    return edges;
}

std::pair<qreal, qreal> FlexDiagram::alignContentRowTops(QStringView value, QSizeF size, qreal rowHeight, qreal rowGap,
                                                         qreal padding)
{
    const qreal height = size.height();
    const qreal total = 2 * rowHeight + rowGap;
    if (value == u"flex-end")
        return {height - padding - total, height - padding - rowHeight};
    if (value == u"center") {
        const qreal top = (height - total) / 2;
        return {top, top + rowHeight + rowGap};
    }
    if (value == u"space-between")
        return {padding, height - padding - rowHeight};
    if (value == u"space-around") {
        // With height 36, rows of 9 and padding 3, the free 12 gives each row 6, half above and
        // half below: tops 6 and 21.
        const qreal space = (height - 2 * padding - 2 * rowHeight) / 2;
        return {padding + space / 2, padding + space / 2 + rowHeight + space};
    }
    // flex-start, stretch and anything else.
    return {padding, padding + rowHeight + rowGap};
}

QList<DiagramItem> FlexDiagram::items(QSizeF size) const
{
    const qreal width = size.width();
    const qreal height = size.height();
    QList<DiagramItem> items;
    switch (m_kind) {
    case Kind::JustifyContent: {
        const qreal top = (height - 18) / 2;
        for (const qreal x : justifyXPositions(m_value, width, 7, 5))
            items.append({QRectF(x, top, 7, 18)});
        break;
    }
    case Kind::AlignItems: {
        constexpr std::array<qreal, 3> heights{10, 20, 14};
        // For baseline, each bar's baseline lies at 0.7 of its height. The tallest starts at 3, so
        // the shared line is y 17 and the tops are 10, 3 and 7.2.
        constexpr qreal tallest = 20;
        const qreal groupWidth = 8 * 3 + 4 * 2;
        const qreal left = (width - groupWidth) / 2;
        for (size_t i = 0; i < heights.size(); ++i) {
            const qreal own = heights[i];
            qreal top = 3;
            qreal drawn = own;
            if (m_value == u"flex-end")
                top = height - 3 - own;
            else if (m_value == u"center")
                top = (height - own) / 2;
            else if (m_value == u"stretch")
                drawn = height - 6;
            else if (m_value == u"baseline")
                top = (3 + 0.7 * tallest) - 0.7 * own;
            items.append({QRectF(left + 12 * qreal(i), top, 8, drawn)});
        }
        break;
    }
    case Kind::AlignContent: {
        const qreal left = (width - 27) / 2;
        // Stretched rows fill the box but for 3 above and below and the gap of 4: in height 36
        // each is 13 high, at 3 and 20.
        const qreal rowHeight = m_value == u"stretch" ? (height - 6 - 4) / 2 : 9;
        const auto [first, second] = alignContentRowTops(m_value, size, rowHeight, 4, 3);
        for (const qreal top : {first, second}) {
            for (int i = 0; i < 3; ++i)
                items.append({QRectF(left + 10 * i, top, 7, rowHeight)});
        }
        break;
    }
    case Kind::NoWrap:
        for (int i = 0; i < 4; ++i) {
            const qreal x = 3 + 12 * i;
            // Cut 2 before the right edge, and left out when nothing remains: in width 44 the
            // fourth item, at 39, is 3 wide.
            const qreal itemWidth = std::min<qreal>(10, width - 2 - x);
            if (itemWidth > 0)
                items.append({QRectF(x, (height - 16) / 2, itemWidth, 16), i == 3 ? 0.35 : 1.0});
        }
        break;
    case Kind::Wrap:
    case Kind::WrapReverse: {
        const bool reverse = m_kind == Kind::WrapReverse;
        const qreal upper = height / 2 - 11 - 2;
        const qreal lower = height / 2 + 2;
        const qreal firstTop = reverse ? lower : upper;
        const qreal secondTop = reverse ? upper : lower;
        for (int i = 0; i < 3; ++i)
            items.append({QRectF(3 + 13 * i, firstTop, 10, 11)});
        for (int i = 0; i < 2; ++i)
            items.append({QRectF(3 + 13 * i, secondTop, 10, 11)});
        break;
    }
    }
    return items;
}

void FlexDiagram::paint(QPainter &painter, const QRectF &box, const QColor &color) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.translate(box.topLeft());
    for (const DiagramItem &item : items(box.size())) {
        QColor fill = color;
        fill.setAlphaF(color.alphaF() * item.opacity);
        painter.setBrush(fill);
        painter.drawRoundedRect(item.rect, 1.5, 1.5);
    }
    painter.restore();
}

} // namespace velorin::pickers
