/*
 * Draws focus rings whose colours are fitted to what lies behind them. FocusFrameStyle replaces
 * one primitive, the focus rectangle, and passes the others to the base style;
 * paintSwatchFocusRing stands apart from the style and draws with its caller's painter. Both put
 * the highlight colour through readableOn with glyphContrast, and both restore the painter they
 * were lent.
 */
#include "FocusFrameStyle.h"

#include "Contrast.h"
#include "Palette.h"

#include <QPainter>
#include <QStyleOption>

#include <algorithm>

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
    // The cast gives null for an option of another type, and backgroundColor may be unset; the
    // window colour then stands in.
    const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(option);
    const QColor background =
        focus && focus->backgroundColor.isValid() ? focus->backgroundColor : option->palette.color(QPalette::Window);
    const QColor ring = readableOn(option->palette.color(QPalette::Highlight), background, glyphContrast);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ring, 2));
    painter->setBrush(Qt::NoBrush);
    // A pen is centred on its path, so with a width of 2 the path moves in by 1 to keep the stroke
    // inside the rect.
    painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 3, 3);
    painter->restore();
}

void paintSwatchFocusRing(QPainter &painter, const QRectF &rect, qreal radius, const std::optional<QColor> &color,
                          const QPalette &palette)
{
    constexpr qreal width = 1.5;
    const QColor window = palette.color(QPalette::Window);
    // A translucent colour is judged as it shows over the window.
    const QColor shown =
        color ? blended(QColor(color->red(), color->green(), color->blue()), window, color->alphaF()) : window;
    const QColor inner =
        contrastRatio(shown, Qt::black) >= contrastRatio(shown, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
    const QColor outer = readableOn(palette.color(QPalette::Highlight), window, glyphContrast);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const qreal half = width / 2;
    painter.setPen(QPen(outer, width));
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius - half, radius - half);
    // The outer stroke covers 0 to 1.5 from the edge. The inner path lies at 1.5 + 0.75 = 2.25 and
    // covers 1.5 to 3, so the rings touch without overlapping. A corner radius below 2.25 is
    // clamped to 0.
    const qreal in = width + half;
    painter.setPen(QPen(inner, width));
    painter.drawRoundedRect(rect.adjusted(in, in, -in, -in), std::max<qreal>(0, radius - in),
                            std::max<qreal>(0, radius - in));
    painter.restore();
}

} // namespace velorin::look
