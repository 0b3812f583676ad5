#pragma once
// How many contracts an option lane trades: the smallest of what the budget pays for, what keeps
// its share exposure near the stock lane's, what the contract's volume and open interest support,
// and 12.
#include "base/json.h"

#include <optional>

namespace kestrava::dual_path {

inline constexpr int CONTRACT_HARD_CAP = 12;

// The row's "delta" per share, none when absent or unreadable.
std::optional<double> row_delta(const Json& row);
// 1..12: a tenth of the volume and a fiftieth of the open interest ("openInterest", else
// "open_interest"), each only when reported.
int row_liquidity_cap(const Json& row);

struct SizingInput {
    double budget = 0.0;
    double risk_per_contract = 0.0;
    std::optional<double> target_share_exposure;
    std::optional<double> share_exposure_per_contract;
    std::optional<int> liquidity_cap;
};
// 1..12.
int recommended_contracts(const SizingInput& input);

}  // namespace kestrava::dual_path
