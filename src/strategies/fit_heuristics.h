#pragma once
// What the market half of the strategy-fit grading asks of a strategy key: its lean, its
// stance on volatility, its profile for weighting, its usual days to expiration (the fit traits
// of the key's catalogue row), and how far the market is expected to move and must move for the
// thesis strike.
#include "strategies/strategy_keys.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace strategies::detail {

// Recent realized moves scaled to the trade's life by the square root of time, then the middle
// value (the upper middle for an even count); nothing without any usable move.
std::optional<double> expected_move_pct_from_recent(const Json& ctx, double dte);

// "bullish", "bearish" or "mixed": the context's "ma_regime" when it is one of these, else the
// agreeing signs of the 30- and 90-day moves.
QString infer_trend_regime(const Json& ctx);

struct LegsBySide {
    const std::vector<const FitLeg*>& buy_calls;
    const std::vector<const FitLeg*>& sell_calls;
    const std::vector<const FitLeg*>& buy_puts;
    const std::vector<const FitLeg*>& sell_puts;
};

// "bullish", "bearish", "neutral" or "mixed"; a row that leans by its legs (diagonals, the
// legacy ratio spread, synthetics) leans by which of the four leg lists are filled.
QString directional_bias(const QString& key, const LegsBySide& legs);
QString volatility_bias(const QString& key);
QString strategy_profile(const QString& key);
std::pair<int, int> dte_window(const QString& key);

// Percent the price must travel to reach the thesis strike: only upward counts for a bullish
// lean, only downward for a bearish one, either way otherwise.
std::optional<double> required_move_pct_for_bias(const QString& direction_bias, std::optional<double> spot,
                                                 std::optional<double> target_strike);

}  // namespace strategies::detail
