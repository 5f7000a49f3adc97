/*
 * Reads and writes whole files in one call each, as raw bytes with no text or line-end conversion.
 */
#include "FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velorin::test {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // mkpath() also succeeds when the folder is already there, so only a real failure stops the
    // write.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace velorin::test
