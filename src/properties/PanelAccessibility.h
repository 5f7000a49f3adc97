#pragma once

namespace velorin::properties {

// The property panel as assistive technology reads it: the list of
// properties ("Properties") is a list whose items are the panel's rows in
// the order shown (the media row, a button that opens the media query
// sheet; each declaration, a list item named as it shows, e.g. "color:
// red"; the new-property row), with nothing in between; the selector over
// it is a button that renames it (a heading while several rulesets are
// shown); the texts a row shows are labels. A row that the panel
// gives the keyboard says it is focusable.
namespace accessibility {

// Makes QAccessible ask for these interfaces; once per process, later calls
// do nothing. The views' constructors call it before anything else, since
// Qt keeps the first interface it makes for a widget.
void install();

} // namespace accessibility

} // namespace velorin::properties
