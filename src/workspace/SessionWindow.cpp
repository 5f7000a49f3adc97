/*
 * Turns the saved state of windows into compact JSON and back. encodeList() leaves unset members
 * out, and decodeList() checks every element before it returns anything, so a caller gets the
 * whole list or nullopt. The key functions are shared by both directions, which keeps the written
 * and the expected member names the same.
 */
#include "SessionWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace velorin::workspace {

namespace {

QString folderKey()
{
    return QStringLiteral("folder");
}

QString selectedFileKey()
{
    return QStringLiteral("selectedFile");
}

QString selectedRulesetKey()
{
    return QStringLiteral("selectedRuleset");
}

// Whether value may stand for an optional text, and which; an outer nullopt
// means it may not.
std::optional<std::optional<QString>> optionalString(const QJsonValue &value)
{
    // QJsonObject::value() gives Undefined for a missing key, so missing and null both end up as
    // unset.
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>();
    if (!value.isString())
        return std::nullopt;
    return std::optional<QString>(value.toString());
}

} // namespace

QByteArray SessionWindow::encodeList(const QList<SessionWindow> &windows)
{
    QJsonArray array;
    for (const SessionWindow &window : windows) {
        QJsonObject object;
        object.insert(folderKey(), window.folder);
        if (window.selectedFile)
            object.insert(selectedFileKey(), *window.selectedFile);
        if (window.selectedRuleset)
            object.insert(selectedRulesetKey(), *window.selectedRuleset);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<SessionWindow>> SessionWindow::decodeList(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON with an object at the top is refused here too. An empty array passes and gives an
    // empty list, which is different from nullopt.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;

    const QJsonArray array = document.array();
    QList<SessionWindow> windows;
    windows.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        const QJsonValue folder = object.value(folderKey());
        if (!folder.isString())
            return std::nullopt;
        // The outer optional says whether the member is acceptable, the inner one holds its text:
        // a missing member gives a set outer and an empty inner, while the number 7 gives an empty
        // outer and fails the check below.
        const auto selectedFile = optionalString(object.value(selectedFileKey()));
        const auto selectedRuleset = optionalString(object.value(selectedRulesetKey()));
        if (!selectedFile || !selectedRuleset)
            return std::nullopt;
        windows.append({folder.toString(), *selectedFile, *selectedRuleset});
    }
    return windows;
}

} // namespace velorin::workspace
