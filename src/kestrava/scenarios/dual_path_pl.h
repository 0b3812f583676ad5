#pragma once
// Open P/L of a scenario's lanes. One option contract stands for 100 shares.
#include "kestrava/scenarios/dual_path_market.h"
#include "kestrava/scenarios/dual_path_models.h"

#include <optional>
#include <vector>

namespace kestrava::dual_path {

// (current - entry) x shares, negated unless the side is exactly "long"; nothing when a price or
// the quantity is missing.
std::optional<double> stock_open_pl(const DualPathStockLaneRecord& lane);
// Sum over the legs of direction x (mark - entry) x contracts x 100, one mark per leg in order.
// Nothing when the lane has no legs, the counts differ, or a leg lacks its mark or entry price;
// otherwise also sets the lane's current_net_price to the signed net of the marks per share.
std::optional<double> option_open_pl(DualPathOptionLaneRecord& lane, const std::vector<std::optional<double>>& marks);
// The current mark of one leg (live quote, else estimate), nothing when there is none.
std::optional<double> option_leg_mark(const trade::OptionLegRecord& leg, const QString& symbol,
                                      const Json& live_snapshot, const Json& entry_snapshot,
                                      const ScenarioMarket& market);

}  // namespace kestrava::dual_path
