#pragma once

#include "PropertyEditorController.h"

#include <QString>
#include <QStringView>

#include <functional>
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

// Where the visual value editors (colour, flexbox options, shadow layers)
// plug into the rows. The editors live in a library of their own, which the
// panel does not know: the window hands them in. Until one is, its swatch or
// button is not placed and its pick is left out of the add row's keyboard
// cycle.
//
// A row takes an editor's values through PropertyRowView::applyColorLiveChange(),
// applyColorCommit() and applyEditorValue(); the add row puts them into its
// value field.
struct ValueEditorHooks
{
    // What a placed control reports. A colour swatch: every colour the colour
    // panel sets (liveChange), a colour chosen (commit), its popover closed
    // (dismiss, optional). A flexbox or box-shadow button: every value its
    // editor sets (commit).
    struct Reports
    {
        std::function<void(const QString &)> liveChange;
        std::function<void(const QString &)> commit;
        std::function<void()> dismiss;
    };

    // Opens an editor from the keyboard, anchored below the focused field.
    // owner: the widget that opens it, which remembers the editor's popover:
    // an opening through the same owner while that popover is still shown
    // forgets it (its dismissal is no longer reported). report gets every
    // value the editor sets; onDismiss runs once after it has closed.
    using Opener = std::function<void(QWidget *owner, const QString &propertyName, const QString &value,
                                      std::function<void(const QString &)> report, std::function<void()> onDismiss)>;

    // Make a control as a child of parent; the row targets it (setTarget())
    // before it shows it. An editor button's kind is Flexbox or BoxShadow.
    using SwatchFactory = std::function<ValueEditorControl *(QWidget *parent, Reports reports)>;
    using ButtonFactory = std::function<ValueEditorControl *(PickerKind kind, QWidget *parent, Reports reports)>;

    // Whether the flexbox and the box-shadow editor apply to a property name.
    std::function<bool(QStringView propertyName)> offersFlexbox;
    std::function<bool(QStringView propertyName)> offersBoxShadow;

    SwatchFactory makeColorSwatch;
    ButtonFactory makeEditorButton;

    // The add row's keyboard cycle. The colour pick opens the row's own
    // swatch (ValueEditorControl::openFromKeyboard()).
    Opener openFlexbox;
    Opener openBoxShadow;
};

} // namespace velorin::properties
