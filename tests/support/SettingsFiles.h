#pragma once

#include "FileContents.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace velorin::test {

// Settings files in a temporary folder, for the tests of what the defaults
// store on disk.
class SettingsFiles
{
public:
    bool isValid() const { return m_dir.isValid(); }
    // A file never opened before in this process, so QSettings reads it from
    // disk as a new launch would rather than from its in-process cache.
    QString freshPath() { return filePath(QStringLiteral("settings-%1.conf").arg(++m_count)); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

// The raw text stored for key in the settings file at path, if it has a line
// for it.
inline std::optional<QByteArray> storedLine(const QString &path, const QByteArray &key)
{
    const QList<QByteArray> lines = readFile(path).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return std::nullopt;
}

} // namespace velorin::test
