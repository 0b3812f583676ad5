#pragma once
// Price arithmetic of a "What IF?" scenario: the thesis target price, an option's value at a price
// of the underlying, the leader sentence, the lanes' risk, profit and thesis P/L, the option
// lane's best and worst outcome at expiration, and the totals over many scenarios. Pure
// functions; an amount without bound is an infinity, "no value" is nothing.
#include "kestrava/scenarios/dual_path_models.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kestrava::dual_path {

// Spot moved by the thesis move in its direction (only "down" is bearish); nothing without a
// positive spot and move. Not clamped: a 150 % down move gives a negative price.
std::optional<double> target_price(const QString& direction, std::optional<double> spot, double move_value,
                                   const QString& move_unit);
// Value per share at expiration of an option ("CALL" or "PUT", compared exactly) at that price.
double target_value(const QString& right, double strike, double price);

// "Stock lane is ahead by $150.00." and its siblings, from both lanes' current P/L.
QString better_performing_lane(const DualPathScenarioRecord& scenario);

std::optional<double> stock_lane_max_risk(const DualPathStockLaneRecord& lane);
std::optional<double> stock_lane_max_profit(const DualPathStockLaneRecord& lane);

// Fractions are clamped to 0..1; at 0 there is no target.
std::optional<double> scenario_target_price(const DualPathScenarioRecord& scenario, double fraction = 1.0);
std::optional<double> scenario_stock_thesis_pnl(const DualPathScenarioRecord& scenario, double fraction = 1.0);
// Every leg held to expiration with the underlying at `price`.
std::optional<double> option_lane_pnl_at_target(const DualPathOptionLaneRecord& lane, double price);
std::optional<double> scenario_option_thesis_pnl(const DualPathScenarioRecord& scenario, double fraction = 1.0);

struct ProfitBounds {
    std::optional<double> best;   // may be +infinity
    std::optional<double> worst;  // may be -infinity
};
ProfitBounds option_lane_profit_bounds(const DualPathOptionLaneRecord& lane);
std::optional<double> option_lane_max_profit(const DualPathOptionLaneRecord& lane);

// One total per lane kind.
struct LaneTotals {
    std::optional<double> stock;
    std::optional<double> option;
};

struct DualPathTotals {
    LaneTotals risk;
    LaneTotals profit;
    LaneTotals current_pl;
    LaneTotals thesis_100;
    LaneTotals thesis_75;
    LaneTotals thesis_50;
    LaneTotals thesis_25;
    LaneTotals thesis_0;
};

// Sum of the values that are neither nothing nor NaN (compensated); +infinity wins over
// -infinity; nothing when no value counts.
std::optional<double> sum_totals(const std::vector<std::optional<double>>& values);

DualPathTotals summarize_dual_path_scenarios(const std::vector<DualPathScenarioRecord>& scenarios);

}  // namespace kestrava::dual_path
