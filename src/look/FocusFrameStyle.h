#pragma once

#include <QProxyStyle>

namespace velorin::look {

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
