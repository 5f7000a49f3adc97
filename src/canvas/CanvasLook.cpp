/*
 * Draws the "{}" mark as a filled outline, so that a gradient can run across the two braces as one
 * shape.
 */
#include "CanvasLook.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velorin::canvas::canvasLook {

namespace {

QString bracesText()
{
    return QStringLiteral("{}");
}

} // namespace

BracesMark::BracesMark(QWidget *parent)
    : QWidget(parent)
{
    m_font = velorin::look::monospaceFont(56, QFont::Thin);
    // The size is fixed from the glyphs' own bounds plus a small margin, so any change of the font
    // or text must come before this line.
    setFixedSize(QFontMetrics(m_font).boundingRect(bracesText()).size() + QSize(8, 4));
}

void BracesMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor start = velorin::look::accentColor(palette());
    QColor faded = start;
    faded.setAlphaF(0.6);
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, faded);
    QPainterPath path;
    const QFontMetricsF metrics(m_font);
    const qreal x = (width() - metrics.horizontalAdvance(bracesText())) / 2;
    // addText() takes the baseline, not the top, so the ascent is added to the top of the centred
    // line.
    const qreal y = (height() - metrics.height()) / 2 + metrics.ascent();
    path.addText(QPointF(x, y), m_font, bracesText());
    painter.fillPath(path, gradient);
}

} // namespace velorin::canvas::canvasLook
