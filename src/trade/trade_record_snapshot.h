#pragma once
// The snapshot picture of a generic option trade (option_trade_model.h), from its own legs and
// open exposure: the premium and share cash of every recorded leg, plus what the contracts still
// open after FIFO close matching and the net shares are worth at expiration.
#include "base/json.h"
#include "trade/option_trade_model.h"
#include "trade/payoff_curve.h"
#include "trade/snapshot_plan.h"

#include <cstdint>
#include <vector>

namespace trade {

// P/L of the whole recorded position on `points` evenly spaced prices from 0.6 to 1.4 times the
// centre (a positive live price, else a positive opening price, else the mean non-zero strike).
// Empty without legs, without a centre, or with fewer than two points.
PayoffCurve compute_trade_record_payoff_curve(const OptionTrade& trade, const Json& live_underlying_last = nullptr,
                                              int points = 60);

// Net shares: "BUY" adds, "SELL" subtracts, other sides are ignored; negative for net short.
std::int64_t stock_net_from_legs(const std::vector<StockLeg>& stock_legs);

// One leg per remaining open position (FIFO), with its average open price as the premium.
std::vector<SnapshotOptionLeg> option_leg_dicts_from_trade(const OptionTrade& trade);

SnapshotPlan plan_trade_snapshot(const OptionTrade& trade, const Json& live_underlying_last = nullptr,
                                 bool compact = true);

}  // namespace trade
