#pragma once

namespace velorin::app {

// Installs every interface by which assistive technology reads Velorin's
// own views (the application's node with its open popups, the card column,
// the tab buttons, the property panel, the editors' popovers, the dividers,
// the code text). Qt asks the factory installed last first, and keeps the
// first interface it makes for an object: this runs once the QApplication
// (which installs Qt's own) is made, before any window is. The
// application's node must be installed earlier still, before the
// QApplication. Once is enough, more are harmless.
void installAccessibility();

} // namespace velorin::app
