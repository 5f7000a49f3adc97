#pragma once

#include <QHash>
#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace velorin::platform {

// Makes the oldCount elements of list from from on newCount elements long,
// moving what follows them once (not at all when the counts are equal),
// so that a stretch of a long list is replaced where it stands. The
// elements of the stretch are left for the caller to fill: those kept as
// they were, those added made by default. For QList and std::vector.
template<typename List>
void resizeStretch(List &list, qsizetype from, qsizetype oldCount, qsizetype newCount)
{
    const auto at = list.begin() + from;
    if (newCount < oldCount)
        list.erase(at + newCount, at + oldCount);
    else if (newCount > oldCount)
        list.insert(at + oldCount, typename List::size_type(newCount - oldCount), typename List::value_type());
}

// resizeStretch() with the stretch filled from items, moved.
template<typename List, typename Items>
void replaceStretch(List &list, qsizetype from, qsizetype oldCount, Items &&items)
{
    const qsizetype count = qsizetype(std::size(items));
    resizeStretch(list, from, oldCount, count);
    std::move(std::begin(items), std::end(items), list.begin() + from);
}

// Finds where keys stand in a list that stays as it is between forget()s,
// for a caller that mostly asks about a few keys near each other: each is
// looked for from the last place found, outward, and only after
// SearchesBeforeIndex searches is an index of every key made. For 450,000
// rulesets that index takes 11 MB, and longer to make than the searches a
// caret or a selection asks for.
template<typename Key>
class NearbyPlaces
{
public:
    static constexpr int SearchesBeforeIndex = 32;

    // Where key stands among the count keys keyAt(place) gives, or -1.
    template<typename KeyAt>
    qsizetype placeOf(const Key &key, qsizetype count, KeyAt keyAt)
    {
        if (!m_index.isEmpty() || ++m_searches > SearchesBeforeIndex) {
            if (m_index.isEmpty()) {
                m_index.reserve(count);
                for (qsizetype place = 0; place < count; ++place)
                    m_index.insert(keyAt(place), place);
            }
            return m_index.value(key, -1);
        }
        const qsizetype last = qMin(m_last, count);
        for (qsizetype distance = 0; last + distance < count || last - distance - 1 >= 0; ++distance) {
            if (last + distance < count && keyAt(last + distance) == key)
                return m_last = last + distance;
            if (last - distance - 1 >= 0 && keyAt(last - distance - 1) == key)
                return m_last = last - distance - 1;
        }
        return -1;
    }

    // For a list that changed.
    void forget() { *this = {}; }

private:
    QHash<Key, qsizetype> m_index; // once made
    qsizetype m_last = 0;
    int m_searches = 0;
};

} // namespace velorin::platform
