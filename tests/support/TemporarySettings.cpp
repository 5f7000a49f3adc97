/*
 * Points the standard user defaults at a file inside the temporary folder, provided that folder
 * could be made.
 */
#include "TemporarySettings.h"

#include "platform/UserDefaults.h"

namespace velorin::test {

TemporarySettings::TemporarySettings()
{
    if (m_dir.isValid())
        platform::UserDefaults::setStandardFile(filePath());
}

QString TemporarySettings::filePath() const
{
    return m_dir.filePath(QStringLiteral("settings.conf"));
}

} // namespace velorin::test
