#pragma once

#include "PropertyEditorController.h"

#include <QString>
#include <QStringView>

#include <functional>

class QWidget;

namespace velorin::properties {

// Where the visual value editors (colour, flexbox options, shadow layers)
// plug into the add row's keyboard cycle. The editors live in a library of
// their own; until one is handed in here, its pick is left out of the cycle.
// The rows' own places for the editors' buttons are marked where the rows
// build their tool strips; a row takes an editor's values through
// PropertyRowView::applyColorLiveChange(), applyColorCommit() and
// applyEditorValue().
struct ValueEditorHooks
{
    // Opens an editor from the keyboard, anchored below field. report gets
    // every value the editor sets; onDismiss runs once after it has closed.
    using Opener = std::function<void(QWidget *field, const QString &propertyName, const QString &value,
                                      std::function<void(const QString &)> report, std::function<void()> onDismiss)>;

    // Whether the flexbox and the box-shadow editor apply to a property name.
    std::function<bool(QStringView propertyName)> offersFlexbox;
    std::function<bool(QStringView propertyName)> offersBoxShadow;

    Opener openColor;
    Opener openFlexbox;
    Opener openBoxShadow;
};

} // namespace velorin::properties
