#include "PaletteSwatch.h"

#include "PickerLook.h"

#include "model/Color.h"

#include <QPainter>

namespace velorin::pickers {

PaletteSwatch::PaletteSwatch(const ColorList::Entry &entry, QWidget *parent)
    : ChoiceButton(parent)
    , m_entry(entry)
{
    setFixedSize(side, side);
    setToolTip(entry.name);
    setAccessibleName(entry.name);
    setFocusPolicy(Qt::TabFocus);
}

QString PaletteSwatch::hex() const
{
    return model::Color::fromQColor(m_entry.color).cssHexString();
}

void PaletteSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // No checkerboard: a translucent colour shows the popover through it.
    const QRectF area(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_entry.color);
    painter.drawRoundedRect(area, 3, 3);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.15), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area.adjusted(0.25, 0.25, -0.25, -0.25), 2.75, 2.75);
    if (hasFocus()) {
        painter.setPen(QPen(look::accentColor(palette()), 1.5));
        painter.drawRoundedRect(area.adjusted(0.75, 0.75, -0.75, -0.75), 2.5, 2.5);
    }
}

} // namespace velorin::pickers
