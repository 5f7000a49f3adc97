#include "CanvasLook.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velorin::canvas::look {

namespace {

QString bracesText()
{
    return QStringLiteral("{}");
}

} // namespace

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor secondaryText(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const qreal share = window.lightnessF() < 0.5 ? 0.55 : 0.5;
    return QColor::fromRgbF(text.redF() * share + window.redF() * (1 - share),
                            text.greenF() * share + window.greenF() * (1 - share),
                            text.blueF() * share + window.blueF() * (1 - share));
}

QColor accent(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Highlight);
}

BracesMark::BracesMark(QWidget *parent)
    : QWidget(parent)
{
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setPixelSize(56);
    m_font.setWeight(QFont::Thin);
    setFixedSize(QFontMetrics(m_font).boundingRect(bracesText()).size() + QSize(8, 4));
}

void BracesMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor start = accent(palette());
    QColor faded = start;
    faded.setAlphaF(0.6);
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, faded);
    QPainterPath path;
    const QFontMetricsF metrics(m_font);
    const qreal x = (width() - metrics.horizontalAdvance(bracesText())) / 2;
    const qreal y = (height() - metrics.height()) / 2 + metrics.ascent();
    path.addText(QPointF(x, y), m_font, bracesText());
    painter.fillPath(path, gradient);
}

} // namespace velorin::canvas::look
