#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include "look/PaintedItemAccessible.h"

namespace velorin::canvas {

class CardColumnView;

// What assistive technology reads of the card column: the cards are
// painted, not widgets, so the column answers for them. It is a list whose
// children are the shown cards in the order shown (child i is row i); each
// is a list item named by its selector, with the media condition its badge
// shows, and marked selected as the card looks and focused where the
// keyboard stands while the column has the keyboard focus.
//
// Item interfaces are made on demand, one per ruleset, and registered with
// QAccessible so an id stays valid while the card is shown; those of cards
// no longer shown are dropped now and then, and all of them with the
// column's interface.
class CardColumnAccessible : public velorin::look::accessibility::PaintedListAccessible
{
public:
    explicit CardColumnAccessible(CardColumnView *column);
    ~CardColumnAccessible() override;

    // Makes QAccessible ask this class for every CardColumnView; once per
    // process, later calls do nothing.
    static void install();

    QAccessible::State state() const override;

protected:
    int itemCount() const override;
    QAccessibleInterface *item(int position) const override;
    int positionOf(const QAccessibleInterface *item) const override;
    int positionAt(const QPoint &point) const override;
    int currentPosition() const override;

private:
    CardColumnView *column() const;

    // The registered item interface of each ruleset asked about.
    mutable velorin::look::accessibility::PaintedItemRegistry<model::RulesetId> m_items;
};

} // namespace velorin::canvas
