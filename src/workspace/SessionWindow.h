#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velorin::workspace {

// The saved state of one window: its folder and, when there were any, its
// selected stylesheet and ruleset. A value.
struct SessionWindow
{
    QString folder;                         // the folder's file-system path
    std::optional<QString> selectedFile;    // the selected stylesheet's path
    std::optional<QString> selectedRuleset; // its selected ruleset's selector, as written

    friend bool operator==(const SessionWindow &, const SessionWindow &) = default;

    // The list as compact UTF-8 JSON: an array with one object per window,
    // with the member "folder" and, only when set, "selectedFile" and
    // "selectedRuleset" (never null).
    static QByteArray encodeList(const QList<SessionWindow> &windows);

    // The list in json, or nullopt when json is not an array of such
    // objects. The list is read whole or not at all: one element that is not
    // an object, lacks a string "folder", or has a "selectedFile" or
    // "selectedRuleset" that is neither a string nor null makes the whole
    // text unreadable. Null and missing optional members both read as unset;
    // other members are ignored.
    static std::optional<QList<SessionWindow>> decodeList(const QByteArray &json);
};

} // namespace velorin::workspace
