/*
 * Holds the one process-wide pointer that setCurrent() writes and current() returns; it starts out
 * null.
 */
#include "Alerts.h"

namespace velorin::platform {

namespace {

Alerts *installedAlerts = nullptr; // not owned

} // namespace

Alerts::~Alerts() = default;

Alerts *Alerts::current()
{
    return installedAlerts;
}

void Alerts::setCurrent(Alerts *alerts)
{
    installedAlerts = alerts;
}

} // namespace velorin::platform
