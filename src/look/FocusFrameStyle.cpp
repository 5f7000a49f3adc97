#include "FocusFrameStyle.h"

#include "Contrast.h"

#include <QPainter>
#include <QStyleOption>

namespace velorin::look {

FocusFrameStyle::FocusFrameStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void FocusFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Shown for the keyboard only, as the platform's frame is.
    if (!(option->state & State_KeyboardFocusChange))
        return;
    const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(option);
    const QColor background =
        focus && focus->backgroundColor.isValid() ? focus->backgroundColor : option->palette.color(QPalette::Window);
    const QColor ring = readableOn(option->palette.color(QPalette::Highlight), background, glyphContrast);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ring, 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 3, 3);
    painter->restore();
}

} // namespace velorin::look
