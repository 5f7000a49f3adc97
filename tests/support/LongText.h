#pragma once

#include <QString>

namespace velorin::test {

// A base64 run of 2 MB without a space or line break, as an image or a font
// inlined in a stylesheet holds.
inline QString twoMegabytesOfBase64()
{
    QString text;
    text.reserve(2 * 1024 * 1024);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    for (qsizetype i = 0; text.size() < 2 * 1024 * 1024; ++i)
        text += alphabet[(i * 7 + i / 64) % alphabet.size()];
    return text;
}

} // namespace velorin::test
