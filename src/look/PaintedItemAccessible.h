#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include <algorithm>

namespace velorin::look::accessibility {

// One painted item of a scroll area (a card, a list row) that has no widget
// of its own: a leaf whose parent is the area's interface. Subclasses find
// the item again through the area at every question, and say whether it is
// still shown, what it reads and where it lies in the viewport.
class PaintedItemAccessible : public QAccessibleInterface
{
public:
    explicit PaintedItemAccessible(QAbstractScrollArea *area);

    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override { }
    // The viewport area in screen coordinates; empty once the item is gone.
    QRect rect() const override;

protected:
    // Where the item's readable area lies in the viewport; called only
    // while isValid().
    virtual QRect viewportRect() const = 0;
    // For a gone item, invalid and nothing else; else invisible while the
    // area is hidden and offscreen while shownArea (in the viewport) is not
    // in view. Subclasses add the item's own states.
    QAccessible::State shownState(const QRect &shownArea) const;

    QAbstractScrollArea *area() const { return m_area; }

private:
    QPointer<QAbstractScrollArea> m_area;
};

// The registered interfaces of a view's painted items, by key: made on
// demand and registered with QAccessible, so that an id stays valid while its
// item is shown; all of them are deleted with the registry.
template<typename Key>
class PaintedItemRegistry
{
public:
    PaintedItemRegistry() = default;
    ~PaintedItemRegistry()
    {
        for (const QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
    }
    PaintedItemRegistry(const PaintedItemRegistry &) = delete;
    PaintedItemRegistry &operator=(const PaintedItemRegistry &) = delete;

    // The interface registered for key, else the one make() returns, which
    // the registry registers and keeps.
    template<typename Make>
    QAccessibleInterface *find(const Key &key, Make make)
    {
        if (const auto found = m_ids.constFind(key); found != m_ids.cend()) {
            if (QAccessibleInterface *item = QAccessible::accessibleInterface(found.value()))
                return item;
        }
        QAccessibleInterface *item = make();
        m_ids.insert(key, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    // Deletes the interfaces of the keys for which gone(key) is true.
    template<typename Gone>
    void dropIf(Gone gone)
    {
        for (auto it = m_ids.begin(); it != m_ids.end();) {
            if (gone(it.key())) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = m_ids.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Deletes the interfaces of the keys for which gone(key) is true once
    // many are kept: at least 64, and twice as many as shown.
    template<typename Gone>
    void dropIfMany(qsizetype shown, Gone gone)
    {
        if (m_ids.size() >= std::max(qsizetype(64), 2 * shown))
            dropIf(gone);
    }

    qsizetype size() const { return m_ids.size(); }

    // Calls visit(interface) for each registered interface still alive.
    template<typename Visit>
    void forEach(Visit visit) const
    {
        for (const QAccessible::Id id : std::as_const(m_ids)) {
            if (QAccessibleInterface *item = QAccessible::accessibleInterface(id))
                visit(item);
        }
    }

private:
    QHash<Key, QAccessible::Id> m_ids;
};

// The interface of a scroll area that paints its items (the card column,
// the variables list, the file tree): its children are the items in the
// order shown, after any children of its own that come first (a tree's
// column header). Where the keyboard stands on an item while the area has
// the focus, that item is the focus child and says it is focused, and the
// area itself does not. Subclasses say what the items are.
class PaintedListAccessible : public QAccessibleWidget
{
public:
    PaintedListAccessible(QAbstractScrollArea *area, QAccessible::Role role);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessible::State state() const override;

protected:
    QAbstractScrollArea *area() const { return static_cast<QAbstractScrollArea *>(widget()); }

    // The items shown, by position (0 is the first shown).
    virtual int itemCount() const = 0;
    // The item's interface; position is in range.
    virtual QAccessibleInterface *item(int position) const = 0;
    // Where item is among those shown; -1 when it is none of them.
    virtual int positionOf(const QAccessibleInterface *item) const = 0;
    // The item under point (in the viewport), or -1.
    virtual int positionAt(const QPoint &point) const = 0;
    // The item the keyboard stands on, or -1.
    virtual int currentPosition() const = 0;

    // The children before the items.
    virtual int leadingCount() const { return 0; }
    virtual QAccessibleInterface *leading(int) const { return nullptr; }
    virtual int indexOfLeading(const QAccessibleInterface *) const { return -1; }
};

// Makes QAccessible ask Interface (made from a View *) for every View; once
// per process, later calls do nothing.
template<typename View, typename Interface>
void installInterface()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &, QObject *object) -> QAccessibleInterface * {
            if (auto *view = qobject_cast<View *>(object))
                return new Interface(view);
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace velorin::look::accessibility
