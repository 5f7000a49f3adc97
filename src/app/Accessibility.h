#pragma once

namespace velorin::app {

// Installs every interface by which assistive technology reads Velorin's
// own views (the application's node with its open popups, the card column,
// the tab buttons, the property panel, the editors' popovers, the dividers,
// the code text). Qt keeps the first interface it makes for an object, so
// this runs before the QApplication is made, ahead of any question a
// screen reader may ask. Once is enough, more are harmless.
void installAccessibility();

} // namespace velorin::app
