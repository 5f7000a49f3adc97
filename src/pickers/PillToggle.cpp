/*
 * Draws a checkable text button as a rounded field, picking its colours from the checked state and
 * the palette at each paint. QAbstractButton does the toggling and the signals; the code here adds
 * the size, the look and a focus ring.
 */
#include "PillToggle.h"

#include "PickerLook.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QPainter>

#include <algorithm>

namespace velorin::pickers {

PillToggle::PillToggle(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setFont(velorin::look::monospaceFont(10));
    // Tab reaches it but a click does not focus it, so clicking leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PillToggle::sizeHint() const
{
    // A text 40 pixels wide asks for 48; one 20 wide would ask for 28 and gets the floor of 36.
    return {std::max(36, fontMetrics().horizontalAdvance(text()) + 8), fieldRowHeight};
}

QSize PillToggle::minimumSizeHint() const
{
    return {10, fieldRowHeight};
}

void PillToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colors = palette();
    const bool on = isChecked();
    const QColor accent = velorin::look::accentColor(colors);
    pickerLook::paintField(painter, QRectF(rect()), fieldCornerRadius,
                           on ? accent : velorin::look::controlBackgroundColor(colors),
                           on ? accent : velorin::look::separatorColor(colors), 0.5);
    painter.setPen(on ? velorin::look::onAccentColor(colors) : velorin::look::secondaryTextColor(colors));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        // paintField() restores the painter's state before returning, so antialiasing has to be
        // turned on again.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(velorin::look::withAlpha(accent, 0.7), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 1.5 pen width, so the whole stroke stays inside the widget and is not
        // clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), fieldCornerRadius,
                                fieldCornerRadius);
    }
}

} // namespace velorin::pickers
