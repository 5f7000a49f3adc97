/*
 * Draws SVG resources as tinted pixmaps, fades a finished pixmap with a gradient, and changes
 * single palette roles. The functions share no state, but the gradient reads the device pixel
 * ratio that the icon function stores in its pixmap.
 */
#include "AppLook.h"

#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

namespace velorin::app::appLook {

QPixmap icon(QStringView name, const QColor &color, int logicalSize, qreal devicePixelRatio)
{
    QFile file(QStringLiteral(":/icons/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The icons are drawn in currentColor, which the SVG renderer does not
    // resolve from the outside; the colour is written into the text instead.
    QByteArray svg = file.readAll();
    // HexRgb leaves the alpha out; the painter's opacity below brings it back.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());

    // Device pixels: 16 logical at a ratio of 1.5 gives 24. The ratio is set only after painting,
    // so the renderer fills all 24.
    const int side = qRound(logicalSize * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&pixmap);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

void applyMarkGradient(QPixmap &pixmap, const QColor &accent)
{
    QColor faded = accent;
    faded.setAlphaF(0.6);
    const QSizeF size = pixmap.deviceIndependentSize();
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    gradient.setColorAt(0, accent);
    gradient.setColorAt(1, faded);
    QPainter painter(&pixmap);
    // SourceIn keeps the pixmap's own alpha as a mask, so transparent pixels stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), size), gradient);
}

void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace velorin::app::appLook
