#include "Uuid.h"

#include <QRandomGenerator64>

namespace velorin::platform {

namespace {

QRandomGenerator64 seededGenerator()
{
    quint32 seed[8];
    QRandomGenerator::system()->fillRange(seed);
    return QRandomGenerator64(seed);
}

} // namespace

QUuid createUuid()
{
    thread_local QRandomGenerator64 generator = seededGenerator();

    const quint64 high = generator.generate64();
    const quint64 low = generator.generate64();
    // Version 4 in the high nibble of the third group, the RFC 4122 variant in
    // the two top bits of the fourth.
    return QUuid(uint(high >> 32), ushort(high >> 16), ushort((high & 0x0FFF) | 0x4000),
                 uchar(((low >> 56) & 0x3F) | 0x80), uchar(low >> 48), uchar(low >> 40), uchar(low >> 32),
                 uchar(low >> 24), uchar(low >> 16), uchar(low >> 8), uchar(low));
}

} // namespace velorin::platform
