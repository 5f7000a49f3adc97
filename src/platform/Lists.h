#pragma once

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

} // namespace velorin::platform
