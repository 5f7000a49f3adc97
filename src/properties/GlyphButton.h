#pragma once

#include "PanelLook.h"

#include <QAbstractButton>
#include <QColor>

namespace velorin::properties {

// A small borderless button that shows one glyph, like the tool buttons of a
// row. The keyboard reaches it by Tab (a click leaves the focus where it
// was); Space or Return presses it, and a ring shows it has the keyboard.
// The glyph is drawn in the panel's style, so it follows the palette like
// the rest of the panel.
class GlyphButton : public QAbstractButton
{
    Q_OBJECT

public:
    GlyphButton(PanelLook::Glyph glyph, int glyphSize, QWidget *parent = nullptr);

    const QColor &glyphColor() const { return m_color; }
    void setGlyphColor(const QColor &color);
    void setGlyphWeight(qreal weight);
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    PanelLook::Glyph m_glyph;
    int m_glyphSize;
    QColor m_color;
    qreal m_weight = 1.0;
};

} // namespace velorin::properties
