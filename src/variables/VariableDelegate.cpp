/*
 * Draws the list's rows straight from the model, with no widget per row. paint() and sizeHint()
 * both ask the view's list model for the row's kind and branch on it, so a new kind needs a case
 * in each. The height functions and the painting functions share the spacing constants and fonts
 * below, and have to change together or text is cut off. Drag, focus and chevron state is read
 * from the view at paint time.
 */
#include "VariableDelegate.h"

#include "VariableRowLook.h"
#include "VariablesListModel.h"
#include "VariablesListView.h"

#include "model/Color.h"
#include "pickers/ColorSwatchView.h"
#include "look/Palette.h"
#include "look/Fonts.h"
#include "look/ShownText.h"

#include <QPainter>
#include <QPainterPath>

namespace velorin::variables {

namespace {

// Pixels above and below a header's text. paintHeader() insets its content by the same two values
// that headerHeight() adds, so a font 14 pixels high gives a row of 10 + 14 + 4 = 28.
constexpr int headerTop = 10;
constexpr int headerBottom = 4;
constexpr int headerSpacing = 5;
constexpr int noMatchesTop = 40;

QFont selectorFont()
{
    return velorin::look::systemFont(11, QFont::DemiBold);
}

QFont countFont()
{
    return velorin::look::systemFont(10);
}

QFont noMatchesFont()
{
    return velorin::look::systemFont(13);
}

// A chevron pointing right, turned by angle degrees clockwise about the
// centre of box.
void paintChevron(QPainter &painter, const QRectF &box, qreal angle, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center());
    painter.rotate(angle);
    // Half the height, less half a pixel. A box 9 high gives h = 4 and w = 2, so the tip lies at
    // (2, 0) and the ends at (-2, -4) and (-2, 4) around the translated origin.
    const qreal h = box.height() / 2 - 0.5;
    const qreal w = h / 2;
    QPainterPath path;
    path.moveTo(-w, -h);
    path.lineTo(w, 0);
    path.lineTo(-w, h);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace

VariableDelegate::VariableDelegate(VariablesListView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

QString VariableDelegate::countText(qsizetype count)
{
    // Only exactly 1 takes the singular, so an empty group reads "0 vars".
    return count == 1 ? tr("%1 var").arg(count) : tr("%1 vars").arg(count);
}

int VariableDelegate::headerHeight()
{
    return headerTop + QFontMetrics(selectorFont()).height() + headerBottom;
}

int VariableDelegate::noMatchesHeight()
{
    return noMatchesTop + QFontMetrics(noMatchesFont()).height();
}

QSize VariableDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    switch (m_view->listModel()->row(index.row()).kind) {
    case VariablesListModel::Kind::Header:
        // The width stays 0 because paint() stretches the row to the viewport itself.
        return {0, headerHeight()};
    case VariablesListModel::Kind::Variable:
        return {0, rowLook::rowPitch};
    case VariablesListModel::Kind::NoMatches:
        return {0, noMatchesHeight()};
    }
    return {};
}

void VariableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The rows span the viewport, whatever width the view laid them out at.
    QRect rect = option.rect;
    rect.setLeft(0);
    // QRect::right() is the last pixel inside, hence the - 1: a viewport 300 wide gives 0 to 299.
    rect.setRight(m_view->viewport()->width() - 1);
    // The row painters change font, pen, opacity and antialiasing freely. Saving and restoring
    // here keeps those changes, such as the 0.4 opacity of a dragged row, from reaching the next
    // row.
    painter->save();
    switch (m_view->listModel()->row(index.row()).kind) {
    case VariablesListModel::Kind::Header:
        paintHeader(*painter, rect, index.row());
        break;
    case VariablesListModel::Kind::Variable:
        paintVariable(*painter, rect, index.row());
        break;
    case VariablesListModel::Kind::NoMatches:
        paintNoMatches(*painter, rect);
        break;
    }
    painter->restore();
}

void VariableDelegate::paintHeader(QPainter &painter, const QRect &rect, int row) const
{
    const VarGroup &group = m_view->listModel()->group(row);
    const QPalette &palette = m_view->palette();
    const QColor secondary = velorin::look::secondaryTextColor(palette);
    const QRect content = rect.adjusted(rowLook::sidePadding, headerTop, -rowLook::sidePadding, -headerBottom);

    const qreal chevronSize = 9;
    // center() is a whole pixel and 0.5 moves on to that pixel's middle: content 15 high from y 10
    // has its centre at 17, so the chevron is centred on 17.5.
    const QRectF chevronBox(content.x(), content.center().y() + 0.5 - chevronSize / 2, chevronSize * 0.75, chevronSize);
    paintChevron(painter, chevronBox, m_view->chevronAngle(group.id), secondary);

    const QString count = countText(group.totalCount);
    const QFontMetrics countMetrics(countFont());
    const int countWidth = countMetrics.horizontalAdvance(count);
    QColor faded = secondary;
    faded.setAlphaF(0.6);
    painter.setFont(countFont());
    painter.setPen(faded);
    // The + 1 makes the count end on content.right() itself: with right 299 and width 30 it covers
    // 270 to 299.
    painter.drawText(QRect(content.right() - countWidth + 1, content.y(), countWidth, content.height()),
                     Qt::AlignRight | Qt::AlignVCenter, count);

    const int selectorLeft = int(chevronBox.right()) + headerSpacing;
    // The selector gets what the chevron and the count leave over; qMax keeps the width from going
    // negative in a narrow view.
    const QRect selectorRect(selectorLeft, content.y(),
                             qMax(0, content.right() - countWidth - headerSpacing - selectorLeft), content.height());
    painter.setFont(selectorFont());
    painter.setPen(secondary);
    painter.drawText(selectorRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(selectorFont()).elidedText(group.selector, Qt::ElideRight, selectorRect.width()));
    if (m_view->focusFrameGroup() == group.id)
        rowLook::paintFocusFrame(painter, rect, palette);
}

void VariableDelegate::paintVariable(QPainter &painter, const QRect &rect, int row) const
{
    const VariableEntry &entry = m_view->listModel()->item(row).entry;
    const QPalette &palette = m_view->palette();
    // Set before anything is drawn, so that background, texts, swatch and focus frame all fade
    // together.
    if (m_view->draggingId() == entry.propertyId)
        painter.setOpacity(0.4);
    rowLook::paintRowBackground(painter, rect, palette, false);

    std::optional<QColor> color;
    if (const std::optional<model::Color> parsed = model::Color::fromCssString(entry.value))
        color = parsed->toQColor();
    // VariableRow calls the same geometry function with its own swatch flag, so a painted row and
    // an editable one place their parts alike.
    const rowLook::RowGeometry geometry = rowLook::rowGeometry(rect, color.has_value());
    const QFont body = rowLook::monospacedBody();
    const QFontMetrics metrics(body);
    const QColor secondary = velorin::look::secondaryTextColor(palette);

    painter.setFont(body);
    painter.setPen(secondary);
    painter.drawText(geometry.nameText, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(entry.name, Qt::ElideRight, geometry.nameText.width()));
    painter.setFont(rowLook::separatorFont());
    painter.drawText(geometry.separator, Qt::AlignCenter, u":"_qs);
    if (color) {
        painter.setRenderHint(QPainter::Antialiasing);
        pickers::ColorSwatchView::paint(painter, QRectF(geometry.swatch), color, 3, 0.2);
    }
    painter.setFont(body);
    // The Active group is named outright, so the value keeps its colour while the window is
    // inactive.
    painter.setPen(palette.color(QPalette::Active, QPalette::WindowText));
    painter.drawText(
        geometry.valueText, Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(velorin::look::shownLine(entry.value), Qt::ElideRight, geometry.valueText.width()));
    if (m_view->focusFrameId() == entry.propertyId)
        rowLook::paintFocusFrame(painter, rect, palette);
}

void VariableDelegate::paintNoMatches(QPainter &painter, const QRect &rect) const
{
    painter.setFont(noMatchesFont());
    painter.setPen(velorin::look::secondaryTextColor(m_view->palette()));
    // The text starts noMatchesTop below the row's top, the same space that noMatchesHeight()
    // adds.
    painter.drawText(rect.adjusted(rowLook::sidePadding, noMatchesTop, -rowLook::sidePadding, 0),
                     Qt::AlignHCenter | Qt::AlignTop, m_view->listModel()->noMatchesText());
}

} // namespace velorin::variables
