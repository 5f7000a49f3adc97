#pragma once

#include "workspace/Workspace.h"

#include <QTest>

namespace velorin::test {

// Lets the event loop turn until the workspace has applied every load and
// rescan started or gathered so far; false after a generous time.
inline bool waitForScans(const workspace::Workspace &workspace)
{
    return QTest::qWaitFor([&workspace] { return !workspace.hasScanPending(); }, 30000);
}

} // namespace velorin::test
