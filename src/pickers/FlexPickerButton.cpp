/*
 * Opens the flexbox picker in a popover, either from the row's button or straight from the
 * keyboard. Both routes build the content through makeFlexPopover, so a pick is reported first and
 * closes the popover second.
 */
#include "FlexPickerButton.h"

#include "FlexPropertyPopover.h"
#include "PopoverHost.h"

#include <QPointer>

namespace velorin::pickers {

namespace {

// The picker inside popover: a pick reports the keyword, then closes it.
QWidget *makeFlexPopover(Popover &popover, const QString &propertyName, const QString &currentValue,
                         std::function<void(const QString &)> onSelect)
{
    return new FlexPropertyPopover(
        propertyName, currentValue,
        [host = QPointer<Popover>(&popover), onSelect = std::move(onSelect)](const QString &keyword) {
            if (onSelect)
                onSelect(keyword);
            // onSelect has run by now and may have led to the popover's deletion; the QPointer is
            // null then and close() is skipped.
            if (host)
                host->close();
        });
}

} // namespace

FlexPickerButton::FlexPickerButton(const QString &propertyName, const QString &currentValue,
                                   std::function<void(const QString &)> onSelect, QWidget *parent)
    : PickerButton(PickerIcon::FlexEditor, tr("Visual controls"), propertyName, currentValue, parent)
    , m_onSelect(std::move(onSelect))
{
}

void FlexPickerButton::openPopover(bool fromKeyboard)
{
    // m_onSelect is copied for each popover, so the button can open the picker again.
    const auto make = [this](Popover &popover) {
        return makeFlexPopover(popover, propertyName(), currentValue(), m_onSelect);
    };
    if (fromKeyboard)
        openBelowButton(*holder(), *this, make);
    else // the options answer the arrows and Return at once, as from the keyboard
        openAtMouse(*holder(), *this, make, Popover::Edge::Below, Popover::Focus::FirstControl);
}

void openFlexPopoverFromKeyboard(const QString &propertyName, const QString &currentValue, PopoverHolder &holder,
                                 std::function<void()> onDismiss, std::function<void(const QString &)> onSelect)
{
    // The builder captures the parameters by reference and moves onSelect out, so openFromKeyboard
    // must call it before returning, and once at most.
    openFromKeyboard(
        holder,
        [&](Popover &popover) { return makeFlexPopover(popover, propertyName, currentValue, std::move(onSelect)); },
        std::move(onDismiss));
}

} // namespace velorin::pickers
