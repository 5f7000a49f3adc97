#include "ItemIdIndex.h"

#include <algorithm>
#include <limits>

namespace velorin::model {

// Called for places 0, 1, 2, …: a run goes on while the ids do.
void ItemIdIndex::append(ItemId id, qsizetype place)
{
    Q_ASSERT(!id.isNull() && place >= 0 && place < qsizetype(std::numeric_limits<quint32>::max()));
    if (!m_runs.empty()) {
        Run &last = m_runs.back();
        if (id.value() == last.first + last.count) {
            ++last.count;
            return;
        }
    }
    m_runs.push_back({id.value(), quint32(place), 1});
}

void ItemIdIndex::sortRuns()
{
    std::sort(m_runs.begin(), m_runs.end(), [](const Run &a, const Run &b) { return a.first < b.first; });
    m_runs.shrink_to_fit();
}

qsizetype ItemIdIndex::placeOf(ItemId id) const
{
    const quint64 value = id.value();
    // The last run that starts at or before id: distinct ids make runs that
    // do not overlap, so no other can hold it.
    auto after = std::upper_bound(m_runs.cbegin(), m_runs.cend(), value,
                                  [](quint64 wanted, const Run &run) { return wanted < run.first; });
    if (id.isNull() || after == m_runs.cbegin())
        return -1;
    const Run &run = *std::prev(after);
    return value - run.first < run.count ? qsizetype(run.place) + qsizetype(value - run.first) : -1;
}

} // namespace velorin::model
