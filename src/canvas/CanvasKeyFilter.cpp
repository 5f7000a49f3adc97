#include "CanvasKeyFilter.h"

#include "platform/MainQueue.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace velorin::canvas {

CanvasKeyFilter::CanvasKeyFilter(QWidget *canvas, QObject *parent)
    : QObject(parent)
    , m_canvas(canvas)
{
    qApp->installEventFilter(this);
}

CanvasKeyFilter::~CanvasKeyFilter()
{
    qApp->removeEventFilter(this);
}

void CanvasKeyFilter::setup(std::function<bool()> isActive, std::function<void()> onAdvance,
                            std::function<void()> onDelete)
{
    m_isActive = std::move(isActive);
    m_onAdvance = std::move(onAdvance);
    m_onDelete = std::move(onDelete);
}

bool CanvasKeyFilter::isTextInput(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    // The code tab's text (the code library builds on this one, so it is
    // known by name).
    if (widget->inherits("velorin::code::CodeTextView"))
        return true;
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

CanvasKeyFilter::Action CanvasKeyFilter::actionFor(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return: // the keypad's Enter is Key_Enter
        return Action::Advance;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: // Shift+Tab
        return Action::Advance;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // The keypad flag says where the key is, not that one is held.
        return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier ? Action::Delete : Action::None;
    default:
        return Action::None;
    }
}

bool CanvasKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && m_canvas && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget == m_canvas || m_canvas->isAncestorOf(widget))
            m_cameBackwards = static_cast<QFocusEvent *>(event)->reason() == Qt::BacktabFocusReason;
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyRelease)
        m_lastPress = nullptr;
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // A key goes to the window, then to the focus widget, then up through
    // the parents the widgets below left it to, as one event. Only its first
    // sight shows the state it was typed in: a field below may have acted on
    // it meanwhile (Return ending an inline edit). Events of one turn can
    // share an address (a modifier's press, then the key's), hence the key.
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (event == m_lastPress && key == m_lastKey)
        return false;
    m_lastPress = event;
    m_lastKey = key;
    platform::postToMain(this, [this, event] {
        if (m_lastPress == event)
            m_lastPress = nullptr;
    });
    const Action action = actionFor(*static_cast<QKeyEvent *>(event));
    if (action == Action::None || !m_canvas || !m_isActive || !m_isActive())
        return false;
    const bool backtab = key == Qt::Key_Backtab
        || (key == Qt::Key_Tab && (static_cast<QKeyEvent *>(event)->modifiers() & Qt::ShiftModifier));
    if (backtab && m_cameBackwards)
        return false;
    // Each window's canvas takes only the keys typed in its own window.
    QWidget *active = QApplication::activeWindow();
    if (!active || active != m_canvas->window() || !m_canvas->isVisible())
        return false;
    if (isTextInput(QApplication::focusWidget()) || QApplication::activeModalWidget())
        return false;
    // An open menu, popover or list has the keys, whatever keeps the focus.
    if (QApplication::activePopupWidget())
        return false;
    // Keys typed in another pane of the window (the file tree, the panel)
    // are that pane's; the canvas takes them when the focus is in it, or on
    // nothing, as after a click on its background.
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != m_canvas && !m_canvas->isAncestorOf(focus))
        return false;

    platform::postToMain(this, [this, action] {
        // A copy: the action may set up the box anew while it runs.
        const std::function<void()> run = action == Action::Advance ? m_onAdvance : m_onDelete;
        if (run)
            run();
    });
    return true;
}

} // namespace velorin::canvas
