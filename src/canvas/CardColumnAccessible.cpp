#include "CardColumnAccessible.h"

#include "CardColumnView.h"
#include "CardListModel.h"
#include "NodeSelector.h"

#include "model/CSSRuleset.h"
#include "model/MediaQueryText.h"

namespace velorin::canvas {

namespace {

// Item interfaces kept for cards no longer shown before they are dropped:
// a sweep runs when there are this many, or twice as many as cards.
constexpr qsizetype itemSweepMinimum = 64;

// The card's selector as typed (trimmed), then the media condition as its
// badge shows it.
QString accessibleName(const model::CSSRuleset &ruleset)
{
    QString name = NodeSelector(ruleset.selector()).selector();
    if (const std::optional<QString> &media = ruleset.mediaQuery(); media && !media->isEmpty())
        name = CardColumnView::tr("%1 @media %2").arg(name, model::stripOuterParens(*media));
    return name;
}

// One card of the column, found again by its ruleset's id at every
// question, so it follows the card when the order changes and turns
// invalid when the card is no longer shown.
class CardAccessible : public velorin::look::accessibility::PaintedItemAccessible
{
public:
    CardAccessible(CardColumnView *column, const RulesetId &id)
        : PaintedItemAccessible(column)
        , m_id(id)
    {
    }

    const RulesetId &id() const { return m_id; }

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
        state.focused = column()->hasFocus() && column()->currentId() == m_id;
        return state;
    }

protected:
    QRect viewportRect() const override { return column()->cardBodyRect(m_id); }

private:
    CardColumnView *column() const { return static_cast<CardColumnView *>(area()); }
    int row() const { return column() ? column()->cardModel()->rowOf(m_id) : -1; }

    RulesetId m_id;
};

QAccessibleInterface *columnFactory(const QString &, QObject *object)
{
    if (auto *column = qobject_cast<CardColumnView *>(object))
        return new CardColumnAccessible(column);
    return nullptr;
}

} // namespace

CardColumnAccessible::CardColumnAccessible(CardColumnView *column)
    : QAccessibleWidget(column, QAccessible::List)
{
}

CardColumnAccessible::~CardColumnAccessible() = default;

void CardColumnAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(columnFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

CardColumnView *CardColumnAccessible::column() const
{
    return static_cast<CardColumnView *>(widget());
}

int CardColumnAccessible::childCount() const
{
    return column()->cardModel()->rowCount();
}

QAccessibleInterface *CardColumnAccessible::child(int index) const
{
    const CardListModel *model = column()->cardModel();
    if (index < 0 || index >= model->rowCount())
        return nullptr;
    const RulesetId id = model->rulesets()[index]->id();
    return m_items.find(id, [&]() -> QAccessibleInterface * {
        // Before adding one, drop those of cards no longer shown once they
        // are many.
        if (m_items.size() >= std::max(itemSweepMinimum, 2 * qsizetype(model->rowCount())))
            m_items.dropIf([model](const RulesetId &item) { return model->rowOf(item) < 0; });
        return new CardAccessible(column(), id);
    });
}

int CardColumnAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Only the cards are children; the viewport and scroll bars are the
    // column's own business.
    if (const auto *card = dynamic_cast<const CardAccessible *>(child))
        return column()->cardModel()->rowOf(card->id());
    return -1;
}

QAccessibleInterface *CardColumnAccessible::childAt(int x, int y) const
{
    const QPoint position = column()->viewport()->mapFromGlobal(QPoint(x, y));
    const std::optional<RulesetId> id = column()->cardAt(position);
    return id ? child(column()->cardModel()->rowOf(*id)) : nullptr;
}

QAccessibleInterface *CardColumnAccessible::focusChild() const
{
    if (column()->hasFocus()) {
        if (const std::optional<RulesetId> current = column()->currentId())
            return child(column()->cardModel()->rowOf(*current));
    }
    return QAccessibleWidget::focusChild();
}

QAccessible::State CardColumnAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiSelectable = true;
    state.extSelectable = true;
    // The keyboard is on one card: that card says so, not the column too.
    if (state.focused && column()->currentId() && column()->cardModel()->rowOf(*column()->currentId()) >= 0)
        state.focused = false;
    return state;
}

} // namespace velorin::canvas
