#pragma once

#include "ItemId.h"

#include <QtGlobal>

#include <vector>

namespace velorin::model {

// Where each id of a list stands in it, answered by a search of its runs:
// ids made one after the other standing one after the other are one entry.
// A file's rulesets read at once are named from a few ranges in reading
// order, and their cards list them mostly in that order, so the index of a
// list of 450,000 rulesets takes a few hundred entries, where a hash of
// every id took 11 MB. A list in no order takes an entry per id, still less
// than such a hash.
//
// The ids must be distinct and not null, and fewer than 2^32.
class ItemIdIndex
{
public:
    ItemIdIndex() = default;

    // The index of the count ids that idAt(place) gives, place 0 to
    // count - 1.
    template<typename IdAt>
    static ItemIdIndex of(qsizetype count, IdAt idAt)
    {
        ItemIdIndex index;
        for (qsizetype place = 0; place < count; ++place)
            index.append(idAt(place), place);
        index.sortRuns();
        return index;
    }

    // Where id stands, or -1.
    qsizetype placeOf(ItemId id) const;
    bool isEmpty() const { return m_runs.empty(); }
    // How many runs it keeps, for tests.
    qsizetype runCount() const { return qsizetype(m_runs.size()); }

private:
    struct Run
    {
        quint64 first; // the run's first id
        quint32 place;
        quint32 count;
    };

    void append(ItemId id, qsizetype place);
    void sortRuns();

    std::vector<Run> m_runs; // by first id, once sorted
};

} // namespace velorin::model
