/*
 * Turns mouse clicks and key presses into openPopover(), telling the subclass which of the two it
 * was. Plain Space, Return and Enter are handled before QToolButton sees them, so they don't also
 * arrive as clicked(), which would report a mouse.
 */
#include "PickerButton.h"

#include "PickerLook.h"
#include "PopoverHost.h"
#include "look/Palette.h"

#include <QEvent>
#include <QKeyEvent>

namespace velorin::pickers {

PickerButton::PickerButton(PickerIcon icon, const QString &help, const QString &propertyName,
                           const QString &currentValue, QWidget *parent)
    : QToolButton(parent)
    , m_icon(icon)
    , m_propertyName(propertyName)
    , m_currentValue(currentValue)
    , m_holder(new PopoverHolder(this))
{
    setAutoRaise(true);
    setToolTip(help);
    setAccessibleName(help);
    setIconSize(QSize(12, 12));
    setFocusPolicy(Qt::TabFocus);
    updateIcon();
    connect(this, &QToolButton::clicked, this, [this] { openPopover(false); });
}

void PickerButton::keyPressEvent(QKeyEvent *event)
{
    // Enter on the number pad carries KeypadModifier, so that one is ignored. With another
    // modifier held, the key goes to QToolButton.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        openPopover(true);
        return;
    }
    QToolButton::keyPressEvent(event);
}

void PickerButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The icon's pixmaps have the text colour painted in, so a new palette needs new ones.
    if (event->type() == QEvent::PaletteChange)
        updateIcon();
}

void PickerButton::updateIcon()
{
    setIcon(makeIcon(m_icon, velorin::look::secondaryTextColor(palette()), 12));
}

} // namespace velorin::pickers
