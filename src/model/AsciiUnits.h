#pragma once

#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace velorin::model {

// Whether the 8 UTF-16 units in units are all ASCII: the test that lets the
// readers of a stylesheet, nearly all ASCII, pass over it a block at a time.
inline bool asciiUnits(__m128i units)
{
    const __m128i high = _mm_and_si128(units, _mm_set1_epi16(qint16(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}

inline bool asciiUnits(const char16_t *units)
{
    return asciiUnits(_mm_loadu_si128(reinterpret_cast<const __m128i *>(units)));
}

} // namespace velorin::model
#endif

namespace velorin::model {

// How many times unit occurs in text, eight units at a time where SSE2 is
// there: a pass over a whole stylesheet that costs little beside reading it.
inline qsizetype countUnit(QStringView text, char16_t unit)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype count = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(qint16(unit));
    while (i + 8 <= size) {
        // Eight counts of 16 bits, one for each lane, which a match (all
        // bits set) takes one from; summed before any can wrap.
        __m128i lanes = _mm_setzero_si128();
        const qsizetype end = std::min(size - 7, i + 8 * 0x7FFF);
        for (; i < end; i += 8) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
            lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(block, wanted));
        }
        alignas(16) quint16 counts[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(counts), lanes);
        for (const quint16 lane : counts)
            count += lane;
    }
#endif
    for (; i < size; ++i)
        count += units[i] == unit;
    return count;
}

// Where unit first occurs in text, or -1: QStringView::indexOf() of one
// character, without the general search's cost for the short texts of a
// declaration.
inline qsizetype indexOfUnit(QStringView text, char16_t unit)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight units at a time: most names are found in the first block or
    // two, with one branch each rather than one a unit.
    const __m128i wanted = _mm_set1_epi16(qint16(unit));
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        if (const auto mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted))))
            return i + std::countr_zero(mask) / 2;
    }
#endif
    const char16_t *found = std::find(units + i, units + size, unit);
    return found == units + size ? -1 : found - units;
}

} // namespace velorin::model
