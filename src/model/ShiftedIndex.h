#pragma once

#include "ItemId.h"

#include <QHash>

#include <optional>
#include <vector>

namespace velorin::model {

// A place (an index into a list) for each of many ids, where a change of the
// list moves every place after it: shiftFrom() notes the move in a short list
// of shifts rather than rewriting the places one by one, and find() adds the
// shifts made since an id was inserted. So a change costs what it changes,
// not the size of the list; once many shifts have piled up, the places are
// rewritten, once for all of them.
class ShiftedIndex
{
public:
    void clear()
    {
        m_places.clear();
        m_shifts.clear();
    }
    void reserve(qsizetype size) { m_places.reserve(size); }
    qsizetype size() const { return m_places.size(); }

    // The id stands at place in the list as it is now.
    void insert(ItemId id, qsizetype place) { m_places.insert(id, {place, qsizetype(m_shifts.size())}); }
    void remove(ItemId id) { m_places.remove(id); }

    std::optional<qsizetype> find(ItemId id) const
    {
        const auto found = m_places.constFind(id);
        if (found == m_places.cend())
            return std::nullopt;
        return shifted(*found);
    }

    // Every place at or after from (in the list as it is now, before the
    // change) moves by delta. Places between from and from - delta, when
    // delta is negative, must have been removed first.
    void shiftFrom(qsizetype from, qsizetype delta)
    {
        if (delta == 0)
            return;
        m_shifts.push_back({from, delta});
        if (m_shifts.size() > MaxShifts)
            settle();
    }

private:
    static constexpr size_t MaxShifts = 32;

    // In one word, as there is one for each of many ids: a place is an index
    // into a list in memory, far below 2^55, and since at most MaxShifts.
    struct Place
    {
        qint64 place : 56 = 0;
        qint64 since : 8 = 0; // the shifts noted before it was inserted
    };
    static_assert(sizeof(Place) == 8 && MaxShifts < 128);
    struct Shift
    {
        qsizetype from = 0;
        qsizetype delta = 0;
    };

    qsizetype shifted(const Place &place) const
    {
        qsizetype at = place.place;
        for (size_t s = size_t(place.since); s < m_shifts.size(); ++s) {
            if (at >= m_shifts[s].from)
                at += m_shifts[s].delta;
        }
        return at;
    }

    // Writes every place as it is now; the shifts are then behind them all.
    void settle()
    {
        for (Place &place : m_places) {
            place.place = shifted(place);
            place.since = 0;
        }
        m_shifts.clear();
    }

    QHash<ItemId, Place> m_places;
    std::vector<Shift> m_shifts;
};

} // namespace velorin::model
