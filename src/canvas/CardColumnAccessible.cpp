#include "CardColumnAccessible.h"

#include "CardColumnView.h"
#include "CardListModel.h"
#include "NodeSelector.h"

#include "model/CSSRuleset.h"
#include "model/MediaQueryText.h"

#include <QPointer>
#include <QWindow>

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
class CardAccessible : public QAccessibleInterface
{
public:
    CardAccessible(CardColumnView *column, const RulesetId &id)
        : m_column(column)
        , m_id(id)
    {
    }

    const RulesetId &id() const { return m_id; }

    bool isValid() const override { return row() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_column ? m_column->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_column ? QAccessible::queryAccessibleInterface(m_column) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        const int at = row();
        if (kind != QAccessible::Name || at < 0)
            return {};
        return accessibleName(*m_column->cardModel()->rulesets()[at]);
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect body = m_column->cardBodyRect(m_id);
        return QRect(m_column->viewport()->mapToGlobal(body.topLeft()), body.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = m_column->isSelected(m_id);
        state.focused = m_column->hasFocus() && m_column->currentId() == m_id;
        if (!m_column->isVisible())
            state.invisible = true;
        if (!m_column->isVisible() || !m_column->viewport()->rect().intersects(m_column->cardRect(m_id)))
            state.offscreen = true;
        return state;
    }

private:
    int row() const { return m_column ? m_column->cardModel()->rowOf(m_id) : -1; }

    QPointer<CardColumnView> m_column;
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

CardColumnAccessible::~CardColumnAccessible()
{
    for (const QAccessible::Id item : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(item);
}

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
    if (const auto found = m_items.constFind(id); found != m_items.cend()) {
        if (QAccessibleInterface *item = QAccessible::accessibleInterface(found.value()))
            return item;
    }
    if (m_items.size() >= std::max(itemSweepMinimum, 2 * qsizetype(model->rowCount())))
        dropUnshownItems();
    auto *item = new CardAccessible(column(), id);
    m_items.insert(id, QAccessible::registerAccessibleInterface(item));
    return item;
}

void CardColumnAccessible::dropUnshownItems() const
{
    const CardListModel *model = column()->cardModel();
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (model->rowOf(it.key()) < 0) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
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
