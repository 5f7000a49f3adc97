/*
 * Turns a window request into compact JSON and back, and hashes it. Writer and reader share one
 * set of key constants, so the two stay in step. Reading checks each member as it goes and returns
 * a value only when all of them pass, so callers get a complete request or nothing.
 */
#include "WindowConfig.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace velorin::app {

namespace {

const QString idKey = QStringLiteral("id");
const QString startEmptyKey = QStringLiteral("startEmpty");
const QString folderKey = QStringLiteral("folderURLPath");
const QString fileKey = QStringLiteral("selectedFilePath");

// Reads an optional text member; false when it holds something else.
bool readPath(const QJsonObject &object, const QString &key, std::optional<QString> &path)
{
    // A missing key gives Undefined, not Null, so both are tested; path then stays unset and the
    // read succeeds.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    path = value.toString();
    return true;
}

} // namespace

QByteArray WindowConfig::toJson() const
{
    QJsonObject object;
    object.insert(idKey, id.toString(QUuid::WithoutBraces));
    object.insert(startEmptyKey, startEmpty);
    if (folderUrlPath)
        object.insert(folderKey, *folderUrlPath);
    if (selectedFilePath)
        object.insert(fileKey, *selectedFilePath);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<WindowConfig> WindowConfig::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(idKey);
    const QJsonValue startEmpty = object.value(startEmptyKey);
    if (!id.isString() || !startEmpty.isBool())
        return std::nullopt;
    WindowConfig config;
    config.id = QUuid::fromString(id.toString());
    // Text that is no UUID parses to the null id, so this test rejects it, along with an id
    // spelled as all zeros.
    if (config.id.isNull())
        return std::nullopt;
    config.startEmpty = startEmpty.toBool();
    if (!readPath(object, folderKey, config.folderUrlPath) || !readPath(object, fileKey, config.selectedFilePath))
        return std::nullopt;
    return config;
}

size_t qHash(const WindowConfig &config, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, config.id);
    seed = combine(seed, config.startEmpty);
    // Presence is hashed before the text, so "/a" as folder only feeds true, "/a", false, while
    // "/a" as file only feeds false, true, "/a". Equal values still hash alike, as operator==
    // requires.
    seed = combine(seed, config.folderUrlPath.has_value());
    if (config.folderUrlPath)
        seed = combine(seed, *config.folderUrlPath);
    seed = combine(seed, config.selectedFilePath.has_value());
    if (config.selectedFilePath)
        seed = combine(seed, *config.selectedFilePath);
    return seed;
}

} // namespace velorin::app
