#pragma once
// Thins option chain rows before a strategy search: impossible rows go, and a weak row goes only
// where a viable peer stands in its dominance bucket, so a thin stretch of the chain keeps its
// best rows. Linear in the rows; each row is judged once. Pure, safe on any thread.
#include <cstddef>
#include <vector>

#include "base/json.h"
#include "option_chain/chain_result.h"

namespace option_chain {

// Positions of the kept rows, ascending.
std::vector<std::size_t> adaptive_prune_indices(const std::vector<OptionChainRow>& rows);
std::vector<std::size_t> adaptive_prune_indices(const std::vector<Json>& rows);

// The kept rows, in input order. Json entries that are not mappings are dropped.
std::vector<OptionChainRow> adaptive_prune_option_rows(const std::vector<OptionChainRow>& rows);
std::vector<Json> adaptive_prune_option_rows(const std::vector<Json>& rows);

// The same pruning over a JSON array that may mix mappings with other entries: those entries stay
// in their places. Anything but an array gives an empty array.
Json adaptive_prune_option_row_items(const Json& items);

}  // namespace option_chain
