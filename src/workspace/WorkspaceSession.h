#pragma once

#include "SessionWindow.h"

#include <QList>
#include <QUrl>

namespace velorin::workspace {

class Workspace;

// The saved session: the windows to reopen at the next launch, as a list of
// SessionWindow under "sessionWindows" in the user defaults, and the
// single-window keys "lastFolderPath", "lastSelectedFilePath" and
// "lastSelectedRulesetSelector", which keep the workspace whose selection
// changed last, for when no list is stored. Workspace's session calls are
// the contract callers rely on; this is where the keys and the encoding
// live. Main thread only.
namespace WorkspaceSession {

// Writes workspace's single-window keys, then rewrites the list; coalesced.
void save(const Workspace &workspace);
// Records folder under "lastFolderPath" at once.
void rememberFolder(const QUrl &folder);
// Removes the single-window keys.
void forgetSingleWindowKeys();

// See the Workspace functions of the same names.
void rewriteList();
void writeListNow();
void flush();
QList<SessionWindow> readList();
bool isTerminating();
void setTerminating(bool terminating);

} // namespace WorkspaceSession

} // namespace velorin::workspace
