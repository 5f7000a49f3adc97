#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace velorin::app {

// What a window is opened for: a folder, and a file in it to select. Every
// request carries a fresh id, so two requests for one folder open two
// windows. A value.
struct WindowConfig
{
    QUuid id = QUuid::createUuid();
    bool startEmpty = false;
    std::optional<QString> folderUrlPath;    // file-system path of the folder to open
    std::optional<QString> selectedFilePath; // file-system path of the file to select then

    friend bool operator==(const WindowConfig &, const WindowConfig &) = default;

    // A JSON object with "id" and "startEmpty" always, "folderURLPath" and
    // "selectedFilePath" only when set.
    QByteArray toJson() const;
    // nullopt unless json is an object with a UUID text "id" and a boolean
    // "startEmpty"; a path that is absent or null reads as unset, one that is
    // not a text makes the whole value unreadable.
    static std::optional<WindowConfig> fromJson(const QByteArray &json);
};

size_t qHash(const WindowConfig &config, size_t seed = 0);

} // namespace velorin::app
