/*
 * Links the shadow editor to two ways in: a button press, placed by mouse or keyboard, and a
 * direct keyboard call that needs no button. Both build a BoxShadowPopover inside a factory handed
 * to the shared opening helpers, and edits then go from the popover straight to the onChange
 * function.
 */
#include "BoxShadowPickerButton.h"

#include "BoxShadowPopover.h"
#include "PopoverHost.h"

namespace velorin::pickers {

BoxShadowPickerButton::BoxShadowPickerButton(const QString &propertyName, const QString &currentValue,
                                             std::function<void(const QString &)> onChange, QWidget *parent)
    : PickerButton(PickerIcon::ShadowEditor, tr("Shadow editor"), propertyName, currentValue, parent)
    , m_onChange(std::move(onChange))
{
}

void BoxShadowPickerButton::openPopover(bool fromKeyboard)
{
    const auto make = [this](Popover &) {
        // The popover may outlive the button (it belongs to the window): the
        // callback is copied, not reached through the button.
        return new BoxShadowPopover(propertyName(), currentValue(), m_onChange);
    };
    if (fromKeyboard)
        openBelowButton(*holder(), *this, make);
    else
        openAtMouse(*holder(), *this, make);
}

void openBoxShadowPopoverFromKeyboard(const QString &propertyName, const QString &currentValue, PopoverHolder &holder,
                                      std::function<void()> onDismiss, std::function<void(const QString &)> onChange)
{
    // The factory captures the parameters by reference, so it must run before this function
    // returns. It moves onChange out, so it can supply a working callback once.
    openFromKeyboard(
        holder, [&](Popover &) { return new BoxShadowPopover(propertyName, currentValue, std::move(onChange)); },
        std::move(onDismiss));
}

} // namespace velorin::pickers
