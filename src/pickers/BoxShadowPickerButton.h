#pragma once

#include "PickerButton.h"

#include <functional>

namespace velorin::pickers {

class PopoverHolder;

// The "Shadow editor" button of a box-shadow, -webkit-box-shadow or
// text-shadow row: opens the shadow editor at the mouse, below it where
// there is room, and hands every edited value to onChange. Reports no
// dismissal.
class BoxShadowPickerButton : public PickerButton
{
    Q_OBJECT

public:
    BoxShadowPickerButton(const QString &propertyName, const QString &currentValue,
                          std::function<void(const QString &)> onChange, QWidget *parent = nullptr);

protected:
    void openPopover(bool fromKeyboard) override;

private:
    std::function<void(const QString &)> m_onChange;
};

// Opens the shadow editor from the keyboard, below the focused field of the
// document window (see openFromKeyboard). Every edited value goes to
// onChange, and the popover stays open; onDismiss, when given, runs once
// after it has closed. Nothing happens without a document window.
void openBoxShadowPopoverFromKeyboard(const QString &propertyName, const QString &currentValue, PopoverHolder &holder,
                                      std::function<void()> onDismiss, std::function<void(const QString &)> onChange);

} // namespace velorin::pickers
