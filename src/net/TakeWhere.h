#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

// Moves the items that match out of `items`, keeping the order of the rest,
// so that the caller can end them once it has let go of its lock.
template <typename T, typename Predicate>
std::vector<T> takeWhere(std::vector<T> &items, Predicate matches)
{
    const auto firstTaken =
        std::stable_partition(items.begin(), items.end(), [&](const T &item) { return !matches(item); });
    std::vector<T> taken(std::make_move_iterator(firstTaken), std::make_move_iterator(items.end()));
    items.erase(firstTaken, items.end());
    return taken;
}
