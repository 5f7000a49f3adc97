#pragma once

#include <QByteArray>
#include <QString>

namespace velorin::test {

// The whole file at path as it is on disk, or an empty array when it cannot
// be opened.
QByteArray readFile(const QString &path);

// Replaces the file at path with bytes, making its folder first when it is
// missing; whether every byte was written. Not atomic: for setting up a
// fixture, not for the code under test.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace velorin::test
