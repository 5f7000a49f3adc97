#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// The desktop's file-manager services.
namespace velorin::platform::FileManager {

// Moves the file or folder at path into the user's trash, where the desktop's
// file manager can restore it from. The trash in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share) is made first where it is missing,
// its new folders readable by the user alone. Returns nullopt when the item
// was moved, else why not; then nothing has moved.
std::optional<QString> moveToTrash(const QString &path);

// Opens the desktop's file manager with the item at path selected; where the
// file manager offers no way to select an item, opens the folder that holds
// it instead, with the desktop's opener. Returns at once; when no program
// opens the folder either, noFileManager runs later on the main thread (only
// while context lives).
void showItem(const QString &path, QObject *context, std::function<void()> noFileManager);

} // namespace velorin::platform::FileManager
