#pragma once

#include "PickerButton.h"

#include <functional>

namespace velorin::pickers {

class PopoverHolder;

// The "Visual controls" button of a flexbox property row: opens the flexbox
// picker at the mouse; a pick goes to onSelect, then the popover closes.
// Reports no dismissal.
class FlexPickerButton : public PickerButton
{
    Q_OBJECT

public:
    FlexPickerButton(const QString &propertyName, const QString &currentValue,
                     std::function<void(const QString &)> onSelect, QWidget *parent = nullptr);

protected:
    void openPopover(bool fromKeyboard) override;

private:
    std::function<void(const QString &)> m_onSelect;
};

// Opens the flexbox picker from the keyboard, below the focused field of the
// document window (see openFromKeyboard). A pick calls onSelect with the
// keyword, then closes the popover; onDismiss, when given, runs once after
// it has closed. Nothing happens without a document window.
void openFlexPopoverFromKeyboard(const QString &propertyName, const QString &currentValue, PopoverHolder &holder,
                                 std::function<void()> onDismiss, std::function<void(const QString &)> onSelect);

} // namespace velorin::pickers
