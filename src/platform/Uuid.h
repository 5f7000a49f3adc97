#pragma once

#include <QUuid>

namespace velorin::platform {

// A new random (version 4) UUID. Parsing a large stylesheet creates one per
// declaration, so this draws from a per-thread generator seeded once from the
// system's entropy source instead of asking the system for every id.
QUuid createUuid();

} // namespace velorin::platform
