/*
 * Keeps the selection last drawn and, when its focus moves, runs a 0-to-1 animation that repaints
 * the widget as it advances.
 */
#include "CardSelectionFade.h"

#include <QVariantAnimation>
#include <QWidget>

namespace velorin::canvas {

namespace {

constexpr int fadeMs = 120;

} // namespace

CardSelectionFade::CardSelectionFade(QWidget *repainted, QObject *parent)
    : QObject(parent)
    , m_fade(new QVariantAnimation(this))
{
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, repainted, qOverload<>(&QWidget::update));
}

void CardSelectionFade::setDrawn(Selection now, Fade fade)
{
    if (now.focused != m_drawn.focused && fade == Fade::Animated) {
        m_from = m_drawn;
        // start() does nothing on a running animation; stopping first lets a second focus change
        // begin again at 0.
        m_fade->stop();
        m_fade->start();
    }
    m_drawn = std::move(now);
}

std::optional<qreal> CardSelectionFade::progress() const
{
    // The value stays at 1 after the end, so only the state tells that no fade is on.
    if (m_fade->state() != QAbstractAnimation::Running)
        return std::nullopt;
    return m_fade->currentValue().toReal();
}

} // namespace velorin::canvas
