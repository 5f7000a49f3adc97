/*
 * Turns UTF-16 positions into UTF-8 offsets where at() has no ready answer. findWideUnits() lists
 * the part's units outside ASCII or gives up; counted() answers from that list, or else with a
 * cursor that walks the text. Both ways start from the last place asked for, so nearby questions
 * cost little.
 */
#include "Utf8Offsets.h"

#include "AsciiUnits.h"

#include <QChar>

namespace velorin::model::CSSParser::detail {

qsizetype Utf8Offsets::counted(qsizetype position)
{
    const char16_t *units = m_text.utf16();
    if (m_sparse) {
        if (position <= m_partEnd) {
            // Keeps m_extra the sum for the units listed before m_next; at most one loop moves,
            // forward or back. With only U+2192 at 1 and a part from 0, position 2 gives 0 + 2 + 2
            // = 4.
            const auto count = qsizetype(m_wide.size());
            for (; m_next < count && m_wide[m_next] < position; ++m_next)
                m_extra += unitSize(units[m_wide[m_next]]) - 1;
            for (; m_next > 0 && m_wide[m_next - 1] >= position; --m_next)
                m_extra -= unitSize(units[m_wide[m_next - 1]]) - 1;
            noteSpan();
            return m_utf8From + (position - m_from) + m_extra;
        }
        // Summed afresh, as m_extra covers only the units before the last position asked for.
        // Later calls find the cursor at the part's end or beyond.
        if (m_position < m_partEnd) {
            // Past the part: the cursor goes on from its end.
            qsizetype extra = 0;
            for (const quint32 wide : m_wide)
                extra += unitSize(units[wide]) - 1;
            m_position = m_partEnd;
            m_offset = m_utf8From + (m_partEnd - m_from) + extra;
        }
    }
    while (m_position < position) {
#if defined(__SSE2__)
        // Runs of ASCII, most of any stylesheet, eight units at a time.
        while (m_position + 8 <= position && asciiUnits(units + m_position)) {
            m_position += 8;
            m_offset += 8;
        }
        if (m_position == position)
            break;
#endif
        m_offset += unitSize(units[m_position]);
        ++m_position;
    }
    // Going back takes off the same sizes that going forward added.
    for (; m_position > position; --m_position)
        m_offset -= unitSize(units[m_position - 1]);
    return m_offset;
}

bool Utf8Offsets::findWideUnits()
{
    const char16_t *units = m_text.utf16();
    const qsizetype size = m_partEnd;
    const qsizetype most = mostWideUnits(size - m_from);
    qsizetype i = m_from;
    while (i < size) {
#if defined(__SSE2__)
        // 32 units at once: any unit outside ASCII shows in the four
        // blocks or-ed together.
        const auto load = [units](qsizetype at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
        };
        if (i + 32 <= size
            && asciiUnits(_mm_or_si128(_mm_or_si128(load(i), load(i + 8)), _mm_or_si128(load(i + 16), load(i + 24))))) {
            i += 32;
            continue;
        }
        if (i + 8 <= size && asciiUnits(units + i)) {
            i += 8;
            continue;
        }
#endif
        if (units[i] >= 0x80) {
            // Tested before adding, so exactly most places still fit: 1600 units allow 164, and
            // the 165th empties the list.
            if (qsizetype(m_wide.size()) == most) {
                m_wide = {};
                return false;
            }
            m_wide.push_back(quint32(i));
        }
        ++i;
    }
    return true;
}

} // namespace velorin::model::CSSParser::detail
