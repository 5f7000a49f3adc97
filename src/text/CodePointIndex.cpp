#include "CodePointIndex.h"

#include <algorithm>

namespace velorin::text {

CodePointIndex::CodePointIndex(QStringView text)
{
    indexStretch(text, 1, text.size(), m_pairs);
    m_pairs.squeeze();
}

void CodePointIndex::indexStretch(QStringView text, qsizetype from, qsizetype to, QList<quint32> &into) const
{
    const auto *units = reinterpret_cast<const char16_t *>(text.data());
    for (qsizetype at = std::max<qsizetype>(from, 1); at < to; ++at) {
        if ((units[at] & 0xFC00) == 0xDC00 && (units[at - 1] & 0xFC00) == 0xD800)
            into.append(quint32(at));
    }
}

qsizetype CodePointIndex::codePointsBefore(qsizetype position) const
{
    // Every second half before the position is no code point of its own; so
    // is one at the position, so that a position inside a pair counts as the
    // pair's start.
    const auto after = std::upper_bound(m_pairs.cbegin(), m_pairs.cend(), quint32(position));
    return position - (after - m_pairs.cbegin());
}

qsizetype CodePointIndex::positionOfCodePoint(qsizetype codePoint) const
{
    // The pair whose second half is at m_pairs[i] begins at code point
    // m_pairs[i] - 1 - i: the position is codePoint plus the pairs that
    // begin before it.
    qsizetype low = 0;
    qsizetype high = m_pairs.size();
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (qsizetype(m_pairs[middle]) - 1 - middle < codePoint)
            low = middle + 1;
        else
            high = middle;
    }
    return codePoint + low;
}

void CodePointIndex::replace(QStringView text, qsizetype position, qsizetype removedLength, qsizetype insertedLength)
{
    // The pairs within the stretch replaced or across either of its ends go;
    // those after it move; the stretch and its ends are indexed again.
    const auto first = std::lower_bound(m_pairs.begin(), m_pairs.end(), quint32(position));
    const auto last = std::upper_bound(first, m_pairs.end(), quint32(position + removedLength));
    const qsizetype firstIndex = first - m_pairs.begin();
    const qsizetype shift = insertedLength - removedLength;
    QList<quint32> found;
    indexStretch(text, position, std::min(text.size(), position + insertedLength + 1), found);
    QList<quint32> after(last, m_pairs.end());
    m_pairs.resize(firstIndex);
    m_pairs.append(found);
    for (const quint32 offset : std::as_const(after))
        m_pairs.append(quint32(qsizetype(offset) + shift));
}

} // namespace velorin::text
