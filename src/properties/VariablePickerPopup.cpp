/*
 * Puts a variable picker into a popup window of its own, places it beside an anchor and reports
 * when it goes away. The caller constructs it, then calls showAt(), which measures, positions and
 * shows it and later focuses the search field. However it is hidden, hideEvent() emits closed()
 * and schedules the deletion.
 */
#include "VariablePickerPopup.h"

#include "VariablePickerPopover.h"

#include "look/Accessibility.h"
#include "platform/MainQueue.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

namespace velorin::properties {

namespace {

constexpr int searchFocusDelayMs = 150;

// Assistive technology lists the popup as a dialog named by its window
// title, rather than as the bare frame it is built on.
QAccessibleInterface *accessiblePopup(const QString &className, QObject *object)
{
    // Returning null for other classes leaves them to Qt's remaining factories.
    if (object && object->isWidgetType()
        && className == QLatin1String(VariablePickerPopup::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    return nullptr;
}

} // namespace

void VariablePickerPopup::installAccessibility()
{
    // The initialiser of a static local runs on the first call alone, so the factory is registered
    // once.
    static const bool installed = [] {
        QAccessible::installFactory(accessiblePopup);
        return true;
    }();
    Q_UNUSED(installed);
    look::accessibility::installApplicationInterface();
}

VariablePickerPopup::VariablePickerPopup(VariablePickerPopover *content, QWidget *window)
    : QFrame(window, Qt::Popup)
    , m_content(content)
{
    installAccessibility();
    setWindowTitle(tr("Variables"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    // Keeps the frame at its content's size hint, so it grows and shrinks as filtering changes the
    // list's height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    content->setParent(this);
    layout->addWidget(content);
}

void VariablePickerPopup::showAt(const QRect &anchor, Side side)
{
    adjustSize();
    const QSize size = sizeHint();
    QPoint at = side == Side::Trailing ? QPoint(anchor.right() + 4, anchor.center().y() - size.height() / 2)
                                       : QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 4);
    QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = this->screen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // Flips to the other side of the anchor. For an anchor from x 900 to 919, a popup 242 wide
        // and a screen ending at 1100, 923 + 242 overruns, so x becomes 900 - 4 - 242 = 654.
        if (side == Side::Trailing && at.x() + size.width() > available.right())
            at.setX(anchor.left() - 4 - size.width());
        if (side == Side::Below && at.y() + size.height() > available.bottom())
            at.setY(anchor.top() - 4 - size.height());
        // If the flipped side does not fit either, the popup is pushed back on screen, the left
        // and top edges winning when it is larger than the screen.
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - size.width())));
        at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() - size.height())));
    }
    move(at);
    show();
    platform::postToMain(this, searchFocusDelayMs,
                         [this] { m_content->searchField()->setFocus(Qt::PopupFocusReason); });
}

void VariablePickerPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (m_closeReported)
        return;
    // Set before the signal, so a slot that hides the popup again cannot cause a second report.
    // Deletion is deferred because this handler is still running on the object.
    m_closeReported = true;
    Q_EMIT closed();
    deleteLater();
}

} // namespace velorin::properties
