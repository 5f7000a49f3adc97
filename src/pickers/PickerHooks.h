#pragma once

#include "properties/ValueEditorHooks.h"

namespace velorin::pickers {

// The visual value editors as the property rows take them: the colour
// swatch (CSSColorPicker), the flexbox and box-shadow buttons
// (FlexPickerButton, BoxShadowPickerButton), the keyboard openers of those two
// editors, and the names they apply to. A window hands them to its property
// panel.
//
// The swatch shows the value it is targeted at, writes nothing back itself
// and reports only through its Reports; a button opens its editor on the
// name and value it is targeted at. Each keyboard opener keeps the popover it
// showed last per owner, so an owner's second opening forgets the first
// popover's dismissal.
properties::ValueEditorHooks valueEditorHooks();

} // namespace velorin::pickers
