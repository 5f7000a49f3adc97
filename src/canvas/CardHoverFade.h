#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include <QObject>

#include <optional>

class QVariantAnimation;
class QWidget;

namespace velorin::canvas {

// Which card shows its hover buttons. The buttons of a newly hovered card
// fade in over a moment while those of the card left fade out.
class CardHoverFade : public QObject
{
    Q_OBJECT

public:
    // Each step of a fade repaints repainted (not owned; it must outlive
    // the fade).
    CardHoverFade(QWidget *repainted, QObject *parent);

    const std::optional<model::RulesetId> &hoveredId() const { return m_hoveredId; }
    // False when id is the hovered card already.
    bool setHovered(const std::optional<model::RulesetId> &id);
    // How far the card's buttons show: 0 not at all, 1 fully.
    qreal shown(const model::RulesetId &id) const;

private:
    std::optional<model::RulesetId> m_hoveredId;
    std::optional<model::RulesetId> m_leavingId;
    QVariantAnimation *m_in = nullptr;  // owned (child)
    QVariantAnimation *m_out = nullptr; // owned (child)
};

} // namespace velorin::canvas
