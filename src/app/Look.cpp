/*
 * Derives colours, fonts and tinted icons from a palette and the application font, and tells
 * widgets when to fetch them again. The helpers cache nothing, so a widget that keeps a result
 * must ask anew after a palette change; ThemedWidget turns that event into a call of applyLook().
 */
#include "Look.h"

#include <QEvent>

#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

namespace velorin::app::look {

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor accentColor(const QPalette &palette)
{
    return palette.color(QPalette::Highlight);
}

QColor onAccentColor(const QPalette &palette)
{
    return palette.color(QPalette::HighlightedText);
}

QColor secondaryTextColor(const QPalette &palette)
{
    // Blended rather than translucent, so that it reads the same on any
    // background it is painted over.
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    // The share is the text's part of the mix: white on black gives a grey of 0.55, black on white
    // one of 0.5.
    const qreal share = isDark(palette) ? 0.55 : 0.5;
    return QColor::fromRgbF(text.redF() * share + window.redF() * (1 - share),
                            text.greenF() * share + window.greenF() * (1 - share),
                            text.blueF() * share + window.blueF() * (1 - share));
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont result = QGuiApplication::font();
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

QPixmap icon(QStringView name, const QColor &color, int logicalSize, qreal devicePixelRatio)
{
    QFile file(QStringLiteral(":/icons/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The icons are drawn in currentColor, which the SVG renderer does not
    // resolve from the outside; the colour is written into the text instead.
    QByteArray svg = file.readAll();
    // HexRgb drops the alpha, which comes back below as the painter's opacity.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());

    // A size of 48 at a ratio of 1.5 gives 72 device pixels. The pixmap learns its ratio only
    // after painting, so the SVG is rendered in device pixels.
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
    // SourceIn multiplies the gradient by the pixmap's own alpha, so the mark keeps its outline
    // while fading towards the lower right corner.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), size), gradient);
}

void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace velorin::app::look

namespace velorin::app {

void ThemedWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The flag holds back palette changes that arrive before a subclass has built what its
    // applyLook() uses.
    if (event->type() == QEvent::PaletteChange && m_lookReady)
        applyLook();
}

} // namespace velorin::app
