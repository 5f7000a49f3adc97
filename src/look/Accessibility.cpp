#include "Accessibility.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFrame>
#include <QPointer>
#include <QTimer>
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

// Qt's application node, listing the shown windows only (Qt lists every
// window made once, also those hidden since, whose items would still say
// they are showing), with the shown popups after them.
class ApplicationAccessible : public QAccessibleApplication
{
public:
    int childCount() const override { return int(listed().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QAccessibleInterface *> windows = listed();
        return index >= 0 && index < windows.size() ? windows[index] : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(listed().indexOf(const_cast<QAccessibleInterface *>(child)));
    }

    QAccessibleInterface *focusChild() const override
    {
        // An open popup holds the keyboard over the window under it.
        if (QWidget *popup = QApplication::activePopupWidget())
            return QAccessible::queryAccessibleInterface(popup);
        return QAccessibleApplication::focusChild();
    }

private:
    QList<QAccessibleInterface *> listed() const
    {
        QList<QAccessibleInterface *> windows;
        const int own = QAccessibleApplication::childCount();
        for (int i = 0; i < own; ++i) {
            QAccessibleInterface *window = QAccessibleApplication::child(i);
            if (window && window->isValid() && !window->state().invisible)
                windows.append(window);
        }
        return windows + shownPopups();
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
    if (className != QLatin1String(own))
        return nullptr;
    // A thin line between parts is a separator; Qt would read a QFrame as a
    // border, which a screen reader takes for a window frame.
    if (className == QLatin1String("QFrame")) {
        const QFrame::Shape shape = static_cast<QFrame *>(widget)->frameShape();
        if (shape == QFrame::HLine || shape == QFrame::VLine)
            return new QAccessibleWidget(widget, QAccessible::Separator);
        return nullptr;
    }
    if (!widget->focusProxy())
        return nullptr;
    // An alert's row of buttons hands the focus to the default one.
    if (className == QLatin1String("QDialogButtonBox"))
        return new HandingOnAccessible(widget, QAccessible::Grouping);
    if (object->metaObject() != &QWidget::staticMetaObject && !className.startsWith(QLatin1String("velorin::")))
        return nullptr;
    return new HandingOnAccessible(widget, QAccessible::Client);
}

// How long the keyboard must stay put before its place is told. The
// panel and the sidebar move the focus on in steps a few turns apart (a
// field that has just appeared takes it 50 ms later, a folder's file is
// selected 100 ms after the folder opens); the places passed on the way
// are not told.
constexpr int focusQuietMs = 150;

// The focus events held, and what was told last.
struct FocusHeld
{
    QTimer *quiet = nullptr;  // owned by the application
    QAccessible::Id held = 0; // the last event's node; 0: none
    QAccessible::Id told = 0; // the node told last
};

FocusHeld &focusHeld()
{
    static FocusHeld state;
    return state;
}

// Hands event to the test's sink or to the platform's bridge, past the
// update handler.
void deliver(QAccessibleEvent *event)
{
    if (testSink) {
        testSink(event);
        return;
    }
    const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(handler);
}

// The widget whose interface node is, or holds node.
QWidget *widgetOf(QAccessibleInterface *node)
{
    for (int depth = 0; node && depth < 64; ++depth, node = node->parent()) {
        if (QObject *object = node->object(); object && object->isWidgetType())
            return static_cast<QWidget *>(object);
    }
    return nullptr;
}

// The innermost node of node that says where the keyboard is: a list's
// current item, a popover's field.
QAccessibleInterface *innermostFocus(QAccessibleInterface *node)
{
    for (int depth = 0; node && depth < 16; ++depth) {
        QAccessibleInterface *child = node->focusChild();
        if (!child || child == node || !child->isValid())
            break;
        node = child;
    }
    return node;
}

// Whether node is inner, or inner lies inside it.
bool holds(QAccessibleInterface *node, QAccessibleInterface *inner)
{
    for (int depth = 0; inner && depth < 64; ++depth, inner = inner->parent()) {
        if (inner == node || (node->object() && inner->object() == node->object()))
            return true;
    }
    return false;
}

// The node a held event stands for: the node with the keyboard when the
// event was about a widget of the focus widget's window, or the event's own
// node where that lies inside the node with the keyboard (an item of a
// menu, which holds the keyboard once its window is active but names no
// item as its focus child); the event's own node when it was about another
// window (a menu, before it takes the keyboard).
QAccessibleInterface *keyboardNode(QAccessibleInterface *held)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return held;
    QWidget *about = widgetOf(held);
    if (about && about->window() != focus->window())
        return held;
    QAccessibleInterface *node = innermostFocus(QAccessible::queryAccessibleInterface(focus));
    if (held && node && held != node && holds(node, held))
        return held;
    return node;
}

void tellHeldFocus()
{
    FocusHeld &state = focusHeld();
    QAccessibleInterface *held = state.held ? QAccessible::accessibleInterface(state.held) : nullptr;
    state.held = 0;
    QAccessibleInterface *node = keyboardNode(held && held->isValid() ? held : nullptr);
    if (!node || !node->isValid())
        return;
    const QAccessible::Id id = QAccessible::uniqueId(node);
    if (id == state.told)
        return;
    state.told = id;
    QAccessibleEvent event(node, QAccessible::Focus);
    deliver(&event);
}

void coalescingHandler(QAccessibleEvent *event)
{
    // Qt has applied a model change to its tables before the handler runs,
    // and the bridge makes nothing of the event itself.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    if (event->type() != QAccessible::Focus) {
        deliver(event);
        return;
    }
    FocusHeld &state = focusHeld();
    QAccessibleInterface *node = event->accessibleInterface();
    state.held = node ? QAccessible::uniqueId(node) : 0;
    if (state.quiet)
        state.quiet->start();
}

} // namespace

bool isListening()
{
    return testSink || QAccessible::isActive();
}

void send(QAccessibleEvent *event)
{
    // The views' own events take the road Qt's take, also for a test.
    if (focusHeld().quiet) {
        coalescingHandler(event);
        return;
    }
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

bool isFocusHeld()
{
    const FocusHeld &state = focusHeld();
    return state.quiet && state.quiet->isActive();
}

void installFocusCoalescing()
{
    FocusHeld &state = focusHeld();
    if (state.quiet || !qApp)
        return;
    state.quiet = new QTimer(qApp);
    state.quiet->setSingleShot(true);
    state.quiet->setInterval(focusQuietMs);
    QObject::connect(state.quiet, &QTimer::timeout, qApp, &tellHeldFocus);
    QAccessible::installUpdateHandler(coalescingHandler);
    // Back from another window (a dialog, another application), the node
    // with the keyboard is told again, though it was the last told.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [] { focusHeld().told = 0; });
}

} // namespace velorin::look::accessibility
