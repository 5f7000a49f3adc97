#pragma once

#include <QtGlobal>

namespace velorin::code {

// A shift owed to every element of a list from some index on, kept aside
// instead of written into each element, so that an edit near the start of
// a long list costs what the elements between it and the previous edit
// cost, not what the whole list does. An element's true value is its
// stored one plus at(its index).
//
// Shift is a value with a zero (Shift{}), == and +=.
template<typename Shift>
class TailShift
{
public:
    Shift at(qsizetype index) const { return index >= m_from ? m_shift : Shift{}; }
    qsizetype from() const { return m_from; }
    const Shift &shift() const { return m_shift; }

    void reset(qsizetype size)
    {
        m_from = size;
        m_shift = Shift{};
    }

    // Makes the owed shift start at index of a list of size elements,
    // writing it into the elements it leaves by apply(first, end, shift),
    // which adds shift to the stored values of [first, end). Towards the
    // end of the list that writes the elements between the two indices;
    // towards its start, the shift is written into the whole tail (a
    // stored value is always a place some text once had, never below zero,
    // which a shift written backwards would break).
    template<typename Apply>
    void startAt(qsizetype index, qsizetype size, Apply apply)
    {
        if (!(m_shift == Shift{})) {
            if (index >= m_from) {
                apply(m_from, qMin(index, size), m_shift);
            } else {
                apply(m_from, size, m_shift);
                m_shift = Shift{};
            }
        }
        m_from = index;
    }

    // The elements before the owed shift's start grew by count (or shrank).
    void moveStart(qsizetype count) { m_from += count; }
    void add(const Shift &shift) { m_shift += shift; }

private:
    qsizetype m_from = 0;
    Shift m_shift{};
};

} // namespace velorin::code
