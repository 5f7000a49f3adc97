#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include <QObject>
#include <QSet>

#include <optional>

class QVariantAnimation;
class QWidget;

namespace velorin::canvas {

// The selection as the cards draw it, and the fade of their outlines from
// how they were when the focused card changes.
class CardSelectionFade : public QObject
{
    Q_OBJECT

public:
    // The multi-selection and the focused card.
    struct Selection
    {
        QSet<model::RulesetId> ids;
        std::optional<model::RulesetId> focused;
        // Whether the card looks selected: in the multi-selection, or while
        // that is empty, the focused card.
        bool contains(const model::RulesetId &id) const { return ids.isEmpty() ? focused == id : ids.contains(id); }
        friend bool operator==(const Selection &, const Selection &) = default;
    };

    // Each step of the fade repaints repainted (not owned; it must outlive
    // the fade).
    CardSelectionFade(QWidget *repainted, QObject *parent);

    const Selection &drawn() const { return m_drawn; }
    // Draws now from here on. Only a change of the focused card fades, and
    // only with Fade::Animated (a hidden view has nothing to animate).
    enum class Fade { Animated, Immediate };
    void setDrawn(Selection now, Fade fade);

    // While the outlines fade: how far, from 0 to 1, and whether a card
    // looked selected where the fade started. None when nothing fades.
    std::optional<qreal> progress() const;
    bool wasSelected(const model::RulesetId &id) const { return m_from.contains(id); }

private:
    Selection m_drawn;
    Selection m_from;
    QVariantAnimation *m_fade = nullptr; // owned (child)
};

} // namespace velorin::canvas
