#pragma once
// Ranks the picker's strategy profiles against a thesis and, optionally, the underlying's market
// context: each profile starts at 42 and gains or loses fixed points by direction, timeframe,
// risk style, short-option use, shares, volatility view, priority, trend and recent movement.
#include "strategies/picker_profiles.h"

#include <optional>
#include <vector>

namespace strategies {

struct PickerRankOptions {
    std::optional<int> limit = 6;  // at least one record comes back; none means one
    Json market_context;           // market snapshot fields; anything but an object is empty
};

// Best first: by score, then complexity text, then label, equal records in profile order.
// An empty `profiles` ranks the whole catalogue.
std::vector<StrategyPickerRecommendation>
rank_strategy_picker_profiles(const StrategyPickerThesis& thesis,
                              const std::vector<StrategyPickerProfile>& profiles = {},
                              const PickerRankOptions& options = {});

}  // namespace strategies
