/*
 * Runs the install functions of the look layer and of the separate views in one fixed order,
 * keeping no state and returning nothing. Because Qt asks the latest factory first, moving a line
 * up means its interface is asked later.
 */
#include "Accessibility.h"

#include "SplitView.h"

#include "canvas/CanvasToolBar.h"
#include "canvas/CardColumnAccessible.h"
#include "code/CodeTextAccessible.h"
#include "look/Accessibility.h"
#include "pickers/Popover.h"
#include "properties/PanelAccessibility.h"
#include "properties/VariablePickerPopup.h"
#include "sidebar/SidebarTreeAccessible.h"
#include "variables/VariablesListAccessible.h"

namespace velorin::app {

void installAccessibility()
{
    // First: the views' own interfaces, installed after it, are asked first.
    look::accessibility::installHandingOnInterface();
    look::accessibility::installApplicationInterface();
    // A view with an interface of its own is installed below the handing-on one, or that would
    // answer before it.
    canvas::CardColumnAccessible::install();
    canvas::CanvasToolBar::installAccessibility();
    code::CodeTextAccessible::install();
    pickers::Popover::installAccessibility();
    properties::accessibility::install();
    properties::VariablePickerPopup::installAccessibility();
    SplitView::installAccessibility();
    sidebar::SidebarTreeAccessible::install();
    variables::VariablesListAccessible::install();
    look::accessibility::installFocusCoalescing();
}

} // namespace velorin::app
