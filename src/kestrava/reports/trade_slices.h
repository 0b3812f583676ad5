#pragma once
// Work over every trade of a long journal (exports, the audit, a cleanup, a backup), split in a
// few contiguous slices worked side by side on helper threads and joined before the call returns.
#include "base/json.h"
#include "base/parallel_slices.h"

#include <cstddef>
#include <iterator>
#include <vector>

namespace kestrava {

// The slices `count` trades are worked in: below about a thousand trades a slice, a helper thread
// costs more than it saves.
inline size_t trade_slices(size_t count)
{
    constexpr size_t kTradesPerSlice = 1000;
    constexpr size_t kMostSlices = 8;
    return base::list_slices(count, kTradesPerSlice, kMostSlices);
}

// The rows `rows_of(trade, rows)` appends for each of `trades`, in the trades' order: each slice
// lists the rows of its own trades, and the slices are joined in order.
template <typename Trades, typename RowsOf>
std::vector<Json> rows_of_trades(const Trades& trades, RowsOf rows_of)
{
    const size_t slices = trade_slices(trades.size());
    std::vector<std::vector<Json>> found(slices);
    base::run_list_slices(trades.size(), slices, [&](size_t slice, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            rows_of(trades[i], found[slice]);
        }
    });
    std::vector<Json> rows = std::move(found.front());
    for (size_t slice = 1; slice < slices; ++slice) {
        std::move(found[slice].begin(), found[slice].end(), std::back_inserter(rows));
    }
    return rows;
}

}  // namespace kestrava
