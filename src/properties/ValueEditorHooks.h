#pragma once

#include "PropertyEditorController.h"
#include "ValueEditorControl.h"

#include <QString>
#include <QStringView>

#include <functional>

namespace velorin::properties {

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
