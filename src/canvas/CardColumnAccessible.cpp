/*
 * Describes painted cards to assistive technology as a list with children, reading order,
 * selection and geometry from the view and its model at the moment of asking. The list interface
 * turns positions, points and the current card into rows, with -1 for no card. A child holds a
 * ruleset id rather than a row; once the model has no row for that id, the child is invalid and
 * its text is empty.
 */
#include "CardColumnAccessible.h"

#include "CardColumnView.h"
#include "CardListModel.h"
#include "NodeSelector.h"

#include "model/CSSRuleset.h"
#include "look/ShownText.h"
#include "model/MediaQueryText.h"

namespace velorin::canvas {

namespace {

// The card's selector as typed (trimmed), then the media condition as its
// badge shows it.
QString accessibleName(const model::CSSRuleset &ruleset)
{
    QString name = velorin::look::shownLine(NodeSelector(ruleset.selector()).selector());
    // Both strings go in through one arg() call, so a "%2" inside the selector stays as it is; two
    // chained calls would put the media condition there.
    if (const std::optional<QString> &media = ruleset.mediaQuery(); media && !media->isEmpty())
        name = CardColumnView::tr("%1 @media %2").arg(name, velorin::look::shownLine(model::stripOuterParens(*media)));
    return name;
}

// One card of the column, found again by its ruleset's id at every
// question, so it follows the card when the order changes and turns
// invalid when the card is no longer shown.
class CardAccessible : public velorin::look::accessibility::PaintedItemAccessible
{
public:
    CardAccessible(CardColumnView *column, const model::RulesetId &id)
        : PaintedItemAccessible(column)
        , m_id(id)
    {
    }

    const model::RulesetId &id() const { return m_id; }

    bool isValid() const override { return row() >= 0; }

    QString text(QAccessible::Text kind) const override
    {
        const int at = row();
        if (kind != QAccessible::Name || at < 0)
            return {};
        return accessibleName(*column()->cardModel()->rulesets()[at]);
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state = shownState(isValid() ? column()->cardRect(m_id) : QRect());
        if (state.invalid)
            return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = column()->isSelected(m_id);
        // Both conditions are needed: the current card stays current while the keyboard is
        // elsewhere, and must not claim the focus then.
        state.focused = column()->hasFocus() && column()->currentId() == m_id;
        return state;
    }

protected:
    QRect viewportRect() const override { return column()->cardBodyRect(m_id); }

private:
    CardColumnView *column() const { return static_cast<CardColumnView *>(area()); }
    // A column that is gone counts as no row, which makes the item invalid and keeps text() from
    // reaching for the model.
    int row() const { return column() ? column()->cardModel()->rowOf(m_id) : -1; }

    model::RulesetId m_id;
};

} // namespace

CardColumnAccessible::CardColumnAccessible(CardColumnView *column)
    : PaintedListAccessible(column, QAccessible::List)
{
}

CardColumnAccessible::~CardColumnAccessible() = default;

void CardColumnAccessible::install()
{
    velorin::look::accessibility::installInterface<CardColumnView, CardColumnAccessible>();
}

CardColumnView *CardColumnAccessible::column() const
{
    return static_cast<CardColumnView *>(widget());
}

int CardColumnAccessible::itemCount() const
{
    return column()->cardModel()->rowCount();
}

QAccessibleInterface *CardColumnAccessible::item(int position) const
{
    // The position must be a row of the model; it is not checked here.
    const CardListModel *model = column()->cardModel();
    const model::RulesetId id = model->rulesets()[position]->id();
    // Making an interface is also the moment for dropping old ones, and a card without a row is
    // what counts as old.
    return m_items.find(id, [&]() -> QAccessibleInterface * {
        m_items.dropIfMany(model->rowCount(), [model](const model::RulesetId &item) { return model->rowOf(item) < 0; });
        return new CardAccessible(column(), id);
    });
}

int CardColumnAccessible::positionOf(const QAccessibleInterface *item) const
{
    // An interface of another class, or null, fails the cast and gives -1.
    const auto *card = dynamic_cast<const CardAccessible *>(item);
    return card ? column()->cardModel()->rowOf(card->id()) : -1;
}

int CardColumnAccessible::positionAt(const QPoint &point) const
{
    const std::optional<model::RulesetId> id = column()->cardAt(point);
    return id ? column()->cardModel()->rowOf(*id) : -1;
}

int CardColumnAccessible::currentPosition() const
{
    const std::optional<model::RulesetId> current = column()->currentId();
    return current ? column()->cardModel()->rowOf(*current) : -1;
}

QAccessible::State CardColumnAccessible::state() const
{
    QAccessible::State state = PaintedListAccessible::state();
    state.multiSelectable = true;
    state.extSelectable = true;
    return state;
}

} // namespace velorin::canvas
