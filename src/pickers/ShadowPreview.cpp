/*
 * Shows shadow layers as an image kept in m_drawing between paints. New layers, a resize and a
 * palette or font change empty that image, and the next paintEvent() has ShadowRenderer make it
 * again before drawing it over a half-transparent background.
 */
#include "ShadowPreview.h"

#include "PickerLook.h"
#include "ShadowRenderer.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QEvent>
#include <QPainter>

namespace velorin::pickers {

ShadowPreview::ShadowPreview(bool supportsInset, bool isText, QWidget *parent)
    : QWidget(parent)
    , m_supportsInset(supportsInset)
    , m_isText(isText)
{
    setFixedHeight(80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShadowPreview::setShadows(const QList<ShadowSpec> &shadows)
{
    m_shadows = shadows;
    m_drawing = QImage();
    // Emptying the image changes nothing on screen by itself; this queues the paint that renders
    // the new layers.
    update();
}

QSize ShadowPreview::sizeHint() const
{
    return {210, 80};
}

void ShadowPreview::paintEvent(QPaintEvent *)
{
    const qreal scale = devicePixelRatioF();
    // The scale is compared at paint time, so an image made at 1 is rendered again once the widget
    // sits on a screen at 2.
    if (m_drawing.isNull() || m_drawing.devicePixelRatio() != scale) {
        const QPalette &colors = palette();
        const ShadowRenderer::Style style{velorin::look::windowBackgroundColor(colors),
                                          velorin::look::separatorColor(colors), colors.color(QPalette::WindowText),
                                          velorin::look::systemFont(44, QFont::DemiBold)};
        m_drawing = ShadowRenderer::render(m_shadows, m_supportsInset,
                                           m_isText ? ShadowRenderer::Form::Text : ShadowRenderer::Form::Box, size(),
                                           scale, style);
    }
    QPainter painter(this);
    painter.fillRect(rect(), velorin::look::withAlpha(velorin::look::textBackgroundColor(palette()), 0.5));
    painter.drawImage(QPointF(0, 0), m_drawing);
}

void ShadowPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The palette's colours are painted into the image, so it cannot follow a new palette without
    // being rendered again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        m_drawing = QImage();
}

void ShadowPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The image was rendered for the old size(); the resize brings its own repaint, so no update()
    // is needed.
    m_drawing = QImage();
}

} // namespace velorin::pickers
