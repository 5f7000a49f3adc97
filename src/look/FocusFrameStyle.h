#pragma once

#include <QProxyStyle>

#include <optional>

class QPainter;
class QRectF;

namespace velorin::look {

// The keyboard's ring on a colour swatch (rect, corners of radius) that
// shows color, or nothing when it shows none: two rings, since a swatch can
// have any colour, the accent ring itself included. Along the edge the
// accent, made to stand out from the window behind the swatch; inside it
// black or white, whichever stands out more from the swatch's colour.
void paintSwatchFocusRing(QPainter &painter, const QRectF &rect, qreal radius, const std::optional<QColor> &color,
                          const QPalette &palette);

// The application's style: the platform's own, except that the frame it
// draws round the widget with the keyboard focus (a list's current item, a
// tab button, a check box) is a solid ring in the accent colour, made to
// stand out from the background behind it, where the platform's is a faint
// tint.
class FocusFrameStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // base: owned; null for the platform's default style.
    explicit FocusFrameStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

} // namespace velorin::look
