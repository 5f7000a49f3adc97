#pragma once

// Where a place in the UTF-16 text being read stands in its UTF-8 copy. The
// readers keep declarations as byte ranges into that copy (see
// DeclarationBlock), and ask for the offset of every declaration they meet,
// so the answer must cost next to nothing for the texts stylesheets are.

#include "KeptText.h"

#include <QStringView>
#include <QtGlobal>

#include <limits>
#include <vector>

namespace velorin::model::CSSParser::detail {

// The part of a text one reading starts at: its first character, the UTF-8
// offset there, and where the part ends (the reading may go on past it).
struct TextPart
{
    qsizetype from;
    qsizetype utf8From;
    qsizetype end;
};

// Offsets of the UTF-16 text being read in its UTF-8 form, from a place on
// where the offset is known (the start of the text, or of a section of it).
// A text all ASCII needs no counting at all. In one with few other
// characters (a stylesheet with an arrow in a comment) their places in the
// part read are found once, and an offset is its position plus the extra
// bytes of those before it. Otherwise, and after that part, a cursor moves
// on from the last place asked for, as declarations are met in text order,
// and counts each character once.
class Utf8Offsets
{
public:
    // ascii: whether all of text is. Places before from are never asked
    // for; the part up to partEnd is the one most read.
    // wide: the places of the units outside ASCII in the whole text, when
    // the part is all of it and they were noted on the way.
    Utf8Offsets(QStringView text, bool ascii, TextPart part, WideUnitPlaces *wide = nullptr)
        : m_text(text)
        , m_ascii(ascii)
        , m_from(part.from)
        , m_utf8From(part.utf8From)
        , m_partEnd(part.end)
        , m_position(part.from)
        , m_offset(part.utf8From)
    {
        if (!m_ascii) {
            if (wide && wide->complete && part.from == 0 && part.end == text.size()) {
                Q_ASSERT(wide->most == mostWideUnits(text.size()));
                m_wide = std::move(wide->places);
                m_sparse = true;
            } else {
                m_sparse = findWideUnits();
            }
            if (m_sparse)
                noteSpan();
        }
    }

    // The most units outside ASCII that a part of this many units is read
    // with a list of: more than one in sixteen, and the list would cost more
    // than the counting.
    static qsizetype mostWideUnits(qsizetype units) { return units / 16 + 64; }

    qsizetype at(qsizetype position)
    {
        Q_ASSERT(position >= m_from);
        if (m_ascii)
            return position;
        if (position > m_low && position <= m_high)
            return position + m_shift;
        return counted(position);
    }

private:
    qsizetype counted(qsizetype position);

    // The positions between the unit outside ASCII before the cursor of the
    // sparse list and the one at it (or the part's end), which share its
    // extra bytes: at() answers them without counting.
    void noteSpan()
    {
        m_low = m_next > 0 ? qsizetype(m_wide[m_next - 1]) : m_from - 1;
        m_high = m_next < qsizetype(m_wide.size()) ? qMin(qsizetype(m_wide[m_next]), m_partEnd) : m_partEnd;
        m_shift = m_utf8From - m_from + m_extra;
    }

    // A surrogate pair takes four bytes: two for each half.
    static qsizetype unitSize(char16_t unit)
    {
        return unit < 0x80 ? 1 : unit < 0x800 || QChar::isSurrogate(unit) ? 2 : 3;
    }

    // Collects the places of the units outside ASCII in the part, unless
    // they are more than mostWideUnits().
    bool findWideUnits();

    // Sparse: positions above m_low up to m_high are m_shift bytes away in
    // UTF-8.
    qsizetype m_low = std::numeric_limits<qsizetype>::max();
    qsizetype m_high = std::numeric_limits<qsizetype>::min();
    qsizetype m_shift = 0;
    QStringView m_text;
    bool m_ascii;
    bool m_sparse = false;
    qsizetype m_from;
    qsizetype m_utf8From;
    qsizetype m_partEnd;
    // Sparse: the places of the units outside ASCII in the part, the first
    // of them at or after the last position asked for, and the extra bytes
    // before it.
    std::vector<quint32> m_wide;
    qsizetype m_next = 0;
    qsizetype m_extra = 0;
    // Otherwise, and past the part: the cursor.
    qsizetype m_position;
    qsizetype m_offset;
};
} // namespace velorin::model::CSSParser::detail
