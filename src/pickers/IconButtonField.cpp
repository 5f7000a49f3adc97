/*
 * Draws a button as a field frame with an icon in its middle and, when focused, an accent ring;
 * clicking is left to QAbstractButton.
 */
#include "IconButtonField.h"

#include "PickerLook.h"
#include "look/Palette.h"

#include <QPainter>

namespace velorin::pickers {

IconButtonField::IconButtonField(PickerIcon icon, const QString &help, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setToolTip(help);
    setAccessibleName(help);
    // Tab reaches the button, but a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize IconButtonField::sizeHint() const
{
    return {36, fieldRowHeight};
}

QSize IconButtonField::minimumSizeHint() const
{
    return {10, fieldRowHeight};
}

void IconButtonField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colors = palette();
    pickerLook::paintField(painter, QRectF(rect()), fieldCornerRadius, velorin::look::controlBackgroundColor(colors),
                           velorin::look::separatorColor(colors), 0.5);
    const QRectF glyph(QPointF(0, 0), QSizeF(11, 11));
    // QRectF's centre is exact where QRect's would round down: in a width of 36 it is 18, not 17,
    // which puts the 11-wide glyph at 12.5.
    paintIcon(painter, m_icon, glyph.translated(QRectF(rect()).center() - glyph.center()),
              velorin::look::secondaryTextColor(colors));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(velorin::look::withAlpha(velorin::look::accentColor(colors), 0.7), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 1.5 pen, so that the widget's edge does not clip the ring.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), fieldCornerRadius,
                                fieldCornerRadius);
    }
}

} // namespace velorin::pickers
