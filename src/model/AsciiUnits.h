#pragma once

#include <QtGlobal>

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
