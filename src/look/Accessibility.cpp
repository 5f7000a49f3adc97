#include "Accessibility.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace velorin::look::accessibility {

namespace {

void (*testSink)(QAccessibleEvent *) = nullptr;

// The shown popups, in the order Qt holds the top-level windows, with an
// interface of their own.
QList<QAccessibleInterface *> shownPopups()
{
    QList<QAccessibleInterface *> popups;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowType() != Qt::Popup || !widget->isVisible())
            continue;
        if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget))
            popups.append(face);
    }
    return popups;
}

// Qt's application node, with the shown popups after the windows it lists.
class ApplicationAccessible : public QAccessibleApplication
{
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(shownPopups().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const int own = QAccessibleApplication::childCount();
        if (index < own)
            return QAccessibleApplication::child(index);
        const QList<QAccessibleInterface *> popups = shownPopups();
        return index - own < popups.size() ? popups[index - own] : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int own = QAccessibleApplication::indexOfChild(child);
        if (own >= 0)
            return own;
        const qsizetype at = shownPopups().indexOf(const_cast<QAccessibleInterface *>(child));
        return at < 0 ? -1 : QAccessibleApplication::childCount() + int(at);
    }

    QAccessibleInterface *focusChild() const override
    {
        // An open popup holds the keyboard over the window under it.
        if (QWidget *popup = QApplication::activePopupWidget())
            return QAccessible::queryAccessibleInterface(popup);
        return QAccessibleApplication::focusChild();
    }
};

QAccessibleInterface *applicationFactory(const QString &, QObject *object)
{
    if (object && object == QCoreApplication::instance())
        return new ApplicationAccessible;
    return nullptr;
}

// A container that hands the keyboard focus to a widget inside it (a
// scroll area's viewport hands it to the area, the code tab's frame to its
// text): Qt would have it say "focused" along with the widget that holds
// the focus, so a screen reader would see two. It says so only when it
// holds the focus itself.
class HandingOnAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = QApplication::focusWidget() == widget();
        return state;
    }
};

QAccessibleInterface *handingOnFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Asked once per class, most derived first: only for the object's own
    // class, and only a plain widget or one of Velorin's own, which Qt has
    // no interface of its own for.
    const char *own = object->metaObject()->className();
    if (className != QLatin1String(own) || !widget->focusProxy())
        return nullptr;
    if (object->metaObject() != &QWidget::staticMetaObject && !className.startsWith(QLatin1String("velorin::")))
        return nullptr;
    return new HandingOnAccessible(widget, QAccessible::Client);
}

} // namespace

bool isListening()
{
    return testSink || QAccessible::isActive();
}

void send(QAccessibleEvent *event)
{
    if (testSink)
        testSink(event);
    else
        QAccessible::updateAccessibility(event);
}

void setSinkForTests(void (*sink)(QAccessibleEvent *event))
{
    testSink = sink;
}

void installApplicationInterface()
{
    static const bool installed = [] {
        QAccessible::installFactory(applicationFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void installHandingOnInterface()
{
    static const bool installed = [] {
        QAccessible::installFactory(handingOnFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace velorin::look::accessibility
