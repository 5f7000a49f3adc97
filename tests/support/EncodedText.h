#pragma once

#include <QByteArray>
#include <QString>

namespace velorin::test {

// text as UTF-16 little-endian bytes, without a byte-order mark: a file a
// UTF-8 reader must refuse.
inline QByteArray utf16LittleEndian(const QString &text)
{
    QByteArray bytes;
    for (const QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xff));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

} // namespace velorin::test
