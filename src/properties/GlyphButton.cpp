/*
 * Shows one glyph as a button of fixed size, its colour and weight settable at run time. Painting
 * picks the colour from the button's state and adds a ring while it has the focus; key presses are
 * offered to clickOnReturn() first and then to QAbstractButton.
 */
#include "GlyphButton.h"
#include "look/KeyboardToolButton.h"
#include "look/Palette.h"

#include <QKeyEvent>
#include <QPainter>

namespace velorin::properties {

GlyphButton::GlyphButton(PanelLook::Glyph glyph, int glyphSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_glyphSize(glyphSize)
{
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

void GlyphButton::setGlyphColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void GlyphButton::setGlyphWeight(qreal weight)
{
    m_weight = weight;
    update();
}

QSize GlyphButton::sizeHint() const
{
    // A little room around the glyph for the pointer.
    return {m_glyphSize + 4, m_glyphSize + 4};
}

void GlyphButton::keyPressEvent(QKeyEvent *event)
{
    if (!velorin::look::clickOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

void GlyphButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (hasFocus()) {
        // The keyboard's place, in the accent colour, round the glyph.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(velorin::look::accentColor(palette()), 1.5));
        // The inset is half the pen's width of 1.5, so the whole stroke stays inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        painter.restore();
    }
    QColor color = m_color.isValid() ? m_color : palette().color(QPalette::ButtonText);
    // Disabled is tested before pressed, so only one of the two fadings applies.
    if (!isEnabled())
        color = velorin::look::withAlpha(color, 0.4);
    else if (isDown())
        color = velorin::look::withAlpha(color, 0.6);
    // The offset of 2 is half of the 4 that sizeHint() adds, which centres the glyph.
    const QRectF box(QPointF(2, 2), QSizeF(m_glyphSize, m_glyphSize));
    PanelLook::paintGlyph(painter, m_glyph, box, color, m_weight);
}

} // namespace velorin::properties
