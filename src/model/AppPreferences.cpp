#include "AppPreferences.h"

#include "platform/UserDefaults.h"

namespace velorin::model {

namespace {

constexpr QStringView restoreSessionKey = u"pref.restoreSession";
constexpr QStringView autoSaveKey = u"pref.autoSave";
constexpr QStringView showColorSwatchesKey = u"pref.showColorSwatches";
constexpr QStringView showNodeStylingKey = u"pref.showNodeStyling";

} // namespace

AppPreferences &AppPreferences::shared()
{
    static AppPreferences instance(platform::UserDefaults::standard());
    return instance;
}

AppPreferences::AppPreferences(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // Only a stored boolean replaces a default, so a stored false is never
    // mistaken for a missing key. A stored value goes through the ordinary
    // write path and is written back unchanged.
    if (const std::optional<bool> stored = m_defaults.boolValue(restoreSessionKey))
        setRestoreSession(*stored);
    if (const std::optional<bool> stored = m_defaults.boolValue(autoSaveKey))
        setAutoSave(*stored);
    if (const std::optional<bool> stored = m_defaults.boolValue(showColorSwatchesKey))
        setShowColorSwatches(*stored);
    if (const std::optional<bool> stored = m_defaults.boolValue(showNodeStylingKey))
        setShowNodeStyling(*stored);
}

void AppPreferences::setRestoreSession(bool on)
{
    write(m_restoreSession, on, restoreSessionKey);
}

void AppPreferences::setAutoSave(bool on)
{
    write(m_autoSave, on, autoSaveKey);
}

void AppPreferences::setShowColorSwatches(bool on)
{
    write(m_showColorSwatches, on, showColorSwatchesKey);
}

void AppPreferences::setShowNodeStyling(bool on)
{
    write(m_showNodeStyling, on, showNodeStylingKey);
}

void AppPreferences::write(bool &field, bool value, QStringView key)
{
    field = value;
    m_defaults.setBool(key, field);
    Q_EMIT changed();
}

} // namespace velorin::model
