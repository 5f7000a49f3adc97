#pragma once

class QString;

// The desktop's file-manager services.
namespace velorin::platform::FileManager {

// Moves the file or folder at path into the user's trash, where the desktop's
// file manager can restore it from. Returns false, with nothing moved, when
// it could not.
bool moveToTrash(const QString &path);

// Opens the desktop's file manager with the item at path selected; where the
// file manager offers no way to select an item, opens the folder that holds
// it instead. Returns at once; a failure shows nothing.
void showItem(const QString &path);

} // namespace velorin::platform::FileManager
