/*
 * Works out where the parts of a variable row lie and paints its background and two focus marks.
 * rowGeometry() measures the separator in separatorFont() and splits the remaining width;
 * paintFieldFrame() expects the valueArea it returns. No state is kept between calls. The
 * background has to be painted first, as it fills the whole rect and would cover a mark already
 * there.
 */
#include "VariableRowLook.h"
#include "look/Contrast.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace velorin::variables::rowLook {

QFont separatorFont()
{
    return velorin::look::systemFont(13);
}

RowGeometry rowGeometry(const QRect &rect, bool hasSwatch)
{
    const QRect line(rect.x(), rect.y(), rect.width(), rowHeight);
    const int separatorWidth = QFontMetrics(separatorFont()).horizontalAdvance(u':') + 2 * separatorPadding;
    // For a rect 321 wide at x 0 and a separator of 16, half is 152: the separator covers 152 to
    // 167 and the value area starts at 168, 153 wide, so an odd pixel goes to the value. A rect
    // narrower than the separator gives 0 rather than a negative width.
    const int half = qMax(0, (line.width() - separatorWidth) / 2);
    RowGeometry geometry;
    geometry.nameArea = QRect(line.x(), line.y(), half, line.height());
    geometry.nameText = geometry.nameArea.adjusted(sidePadding, 0, 0, 0);
    geometry.separator = QRect(line.x() + half, line.y(), separatorWidth, line.height());
    geometry.valueArea = QRect(geometry.separator.right() + 1, line.y(),
                               qMax(0, line.right() - geometry.separator.right()), line.height());
    const QRect valueContent = geometry.valueArea.adjusted(0, 0, -sidePadding, 0);
    geometry.swatch = QRect(valueContent.x(), line.y() + (line.height() - swatchSize) / 2, swatchSize, swatchSize);
    geometry.valueText = hasSwatch ? valueContent.adjusted(swatchSize + swatchSpacing, 0, 0, 0) : valueContent;
    return geometry;
}

void paintRowBackground(QPainter &painter, const QRect &rect, const QPalette &palette, bool editing)
{
    painter.fillRect(rect, palette.color(QPalette::Active, QPalette::Window));
    if (editing) {
        QColor tint = velorin::look::accentColor(palette);
        tint.setAlphaF(0.06);
        // The tint ends above the divider's pixel at y + 42, so the divider looks the same while
        // editing.
        painter.fillRect(QRect(rect.x(), rect.y(), rect.width(), rowHeight), tint);
    }
    QColor divider = palette.color(QPalette::Active, QPalette::WindowText);
    divider.setAlphaF(0.12);
    painter.fillRect(QRect(rect.x() + dividerInset, rect.y() + rowHeight, qMax(0, rect.width() - dividerInset), 1),
                     divider);
}

void paintFocusFrame(QPainter &painter, const QRect &rect, const QPalette &palette)
{
    constexpr qreal width = 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(velorin::look::accentColor(palette), width));
    painter.setBrush(Qt::NoBrush);
    const QRectF line(rect.x(), rect.y(), rect.width(), rowHeight);
    // The pen is centred on the path: 2 wide at an inset of 2, it leaves one clear pixel at the
    // top and bottom of the line.
    painter.drawRoundedRect(line.adjusted(3, 2, -3, -2), 4, 4);
    painter.restore();
}

void paintFieldFrame(QPainter &painter, const QRect &valueArea, const QPalette &palette)
{
    constexpr qreal width = 2;
    // On the row's editing tint; as readable as text, so that it shows
    // beside the caret.
    const QColor accent = velorin::look::accentColor(palette);
    // Has to stay equal to the tint's alpha in paintRowBackground(), or the contrast is computed
    // against a colour the row does not show.
    const QColor behind = velorin::look::blended(accent, palette.color(QPalette::Active, QPalette::Window), 0.06);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(velorin::look::readableOn(accent, behind, velorin::look::textContrast), width));
    painter.setBrush(Qt::NoBrush);
    // Clear of the separator before it, up to the value's trailing padding.
    painter.drawRoundedRect(QRectF(valueArea).adjusted(1, 3, -sidePadding / 2.0, -3), 4, 4);
    painter.restore();
}

} // namespace velorin::variables::rowLook
