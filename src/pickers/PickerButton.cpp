#include "PickerButton.h"

#include "PickerLook.h"
#include "PopoverHost.h"

#include <QEvent>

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
    connect(this, &QToolButton::clicked, this, [this] { openPopover(); });
}

void PickerButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateIcon();
}

void PickerButton::updateIcon()
{
    setIcon(makeIcon(m_icon, look::secondaryTextColor(palette()), 12));
}

} // namespace velorin::pickers
