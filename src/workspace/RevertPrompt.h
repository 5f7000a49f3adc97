#pragma once

#include "model/CSSFile.h"

#include <QObject>

namespace velorin::workspace {

class Workspace;

// Asks, over window, whether file goes back to its saved version, and
// reverts it on "Revert": through the workspace when it is the selected file
// (which keeps the selection), else on its own. The alert runs an event loop
// of its own, in which the workspace may close or the file leave it: then
// nothing is reverted.
void confirmRevert(Workspace &workspace, const model::CSSFilePtr &file, QObject *window);

} // namespace velorin::workspace
