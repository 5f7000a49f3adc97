#pragma once

#include <QString>
#include <QTemporaryDir>

namespace velorin::test {

// Keeps the user defaults away from the user's real settings: from its
// construction on, UserDefaults::standard() reads and writes a file in a
// temporary folder of its own, which goes with the object. Make one before
// anything reads the defaults.
class TemporarySettings
{
public:
    TemporarySettings();

    TemporarySettings(const TemporarySettings &) = delete;
    TemporarySettings &operator=(const TemporarySettings &) = delete;

    // False when the folder could not be made; the defaults then stay where
    // they were.
    bool isValid() const { return m_dir.isValid(); }

private:
    QString filePath() const;

    QTemporaryDir m_dir;
};

} // namespace velorin::test
