#pragma once
// Judges items that do not change what the others' judging reads, on all threads when
// there are enough of them; the items found come back in their order, as a loop over
// them one by one would find them.
#include <utility>
#include <vector>

#include "engine/ThreadFailure.h"

// judge(item, found) answers whether the item is one, filling `found` when it is.
template <class Found, class Item, class Judge>
std::vector<std::pair<Item*, Found>> FindInOrder(const std::vector<Item*>& items, long long threadsFrom, Judge judge)
{
    std::vector<Found> found(items.size());
    std::vector<char> hit(items.size(), 0);
    const long long count = static_cast<long long>(items.size());
    CThreadFailure failure;
#pragma omp parallel for schedule(dynamic, 32) if (count >= threadsFrom)
    for (long long i = 0; i < count; ++i)
        failure.Run([&] {
            hit[static_cast<size_t>(i)] = judge(*items[static_cast<size_t>(i)], found[static_cast<size_t>(i)]) ? 1 : 0;
        });
    failure.Rethrow();
    std::vector<std::pair<Item*, Found>> out;
    for (size_t i = 0; i < items.size(); ++i)
        if (hit[i])
            out.emplace_back(items[i], std::move(found[i]));
    return out;
}
