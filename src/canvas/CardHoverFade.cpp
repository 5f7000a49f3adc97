/*
 * Tracks two cards at once, the one hovered and the one just left, and gives each a fade of its
 * own. A change of hover starts the fade out for the old card and the fade in for the new one, and
 * shown() reads whichever animation belongs to the card asked about. Each animation serves a
 * single id.
 */
#include "CardHoverFade.h"

#include <QVariantAnimation>
#include <QWidget>

namespace velorin::canvas {

namespace {

constexpr int fadeMs = 120;

QVariantAnimation *fade(qreal from, qreal to, QObject *parent)
{
    auto *animation = new QVariantAnimation(parent);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(fadeMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    return animation;
}

// The value now; the end value before the first start.
qreal progress(const QVariantAnimation *animation)
{
    const QVariant value = animation->currentValue();
    return value.isValid() ? value.toReal() : animation->endValue().toReal();
}

} // namespace

CardHoverFade::CardHoverFade(QWidget *repainted, QObject *parent)
    : QObject(parent)
    , m_in(fade(0.0, 1.0, this))
    , m_out(fade(1.0, 0.0, this))
{
    connect(m_in, &QVariantAnimation::valueChanged, repainted, qOverload<>(&QWidget::update));
    connect(m_out, &QVariantAnimation::valueChanged, repainted, qOverload<>(&QWidget::update));
    connect(m_out, &QVariantAnimation::finished, this, [this] { m_leavingId.reset(); });
}

bool CardHoverFade::setHovered(const std::optional<model::RulesetId> &id)
{
    if (id == m_hoveredId)
        return false;
    if (m_hoveredId) {
        m_leavingId = m_hoveredId;
        // In Qt, start() does nothing on a running animation, so the stop lets the fade begin
        // again from 1; stop() emits no finished, so m_leavingId survives it.
        m_out->stop();
        m_out->start();
    }
    m_hoveredId = id;
    if (m_hoveredId) {
        m_in->stop();
        m_in->start();
    }
    return true;
}

qreal CardHoverFade::shown(const model::RulesetId &id) const
{
    // Asked first because a card left and entered again within the fade is in both ids.
    if (m_hoveredId == id)
        return progress(m_in);
    if (m_leavingId == id)
        return progress(m_out);
    return 0;
}

} // namespace velorin::canvas
