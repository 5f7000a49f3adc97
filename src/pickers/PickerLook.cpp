#include "PickerLook.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace velorin::pickers::look {

namespace {

QColor blended(const QColor &top, const QColor &bottom, qreal share)
{
    return QColor::fromRgbF(top.redF() * share + bottom.redF() * (1 - share),
                            top.greenF() * share + bottom.greenF() * (1 - share),
                            top.blueF() * share + bottom.blueF() * (1 - share));
}

} // namespace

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
    return blended(palette.color(QPalette::WindowText), palette.color(QPalette::Window),
                   isDark(palette) ? 0.6 : 0.55);
}

QColor separatorColor(const QPalette &palette)
{
    return blended(palette.color(QPalette::WindowText), palette.color(QPalette::Window),
                   isDark(palette) ? 0.28 : 0.22);
}

QColor controlBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

QColor textBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

QColor windowBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Window);
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

QFont monospaceFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void paintField(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill, const QColor &border,
                qreal borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    // Inside the edge: the stroke is centred on a rectangle inset by half its width.
    const qreal half = borderWidth / 2;
    const QRectF line = rect.adjusted(half, half, -half, -half);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, radius - half, radius - half);
    painter.restore();
}

} // namespace velorin::pickers::look
