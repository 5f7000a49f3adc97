#pragma once

#include <QString>

#include <utility>

class QWidget;

namespace velorin::properties {

// A value editor's control that a row places: the colour swatch beside the
// value, or the tool-strip button that opens the flexbox or the box-shadow
// editor at the mouse. It is a widget made for the row, a child of the
// widget given to its factory; the row deletes it when it no longer applies.
class ValueEditorControl
{
public:
    virtual ~ValueEditorControl() = default;

    virtual QWidget *widget() = 0;
    // The name and value the next opening starts from, and the colour the
    // swatch shows. A popover already open keeps what it opened with.
    virtual void setTarget(const QString &propertyName, const QString &value) = 0;
    // The swatch's popover below the focused field, its text field focused,
    // as from the keyboard. Buttons open at the mouse only.
    virtual void openFromKeyboard() { }
    // Closes the popover this control opened, if it is still shown.
    virtual void closePopover() = 0;
};

// Takes control from a row and deletes it after closing its popover, with
// dropping set meanwhile: what the control reports on its way out (a colour
// panel commits its last colour as its swatch goes) must not place a new one.
inline void discardValueEditorControl(ValueEditorControl *&control, bool &dropping)
{
    ValueEditorControl *dropped = std::exchange(control, nullptr);
    if (!dropped)
        return;
    const bool wasDropping = std::exchange(dropping, true);
    dropped->closePopover();
    delete dropped;
    dropping = wasDropping;
}

} // namespace velorin::properties
