/*
 * Answers the market-side questions about a strategy key and its context. Lean, volatility stance,
 * profile and expiration window come from the key's catalogue row through one lookup, with the
 * legs consulted where the row asks for it. Expected and required moves are both in percent, so a
 * caller can compare them directly. Missing market data yields an empty optional or "mixed" rather
 * than an error.
 */
#include "strategies/fit_heuristics.h"

#include "base/values.h"
#include "strategies/strategy_catalogue.h"
#include "strategies/strategy_keys.h"

#include <algorithm>
#include <cmath>

namespace strategies::detail {

namespace {

const FitTraits& traits(const QString& key)
{
    // Static, so the reference returned for an unknown key outlives the call; such a key gets the
    // default traits.
    static const FitTraits other_key;
    const StrategyRow* row = find_strategy(key, StrategyNameForm::Key).row;
    return row ? row->fit : other_key;
}

QString lean(bool bullish, bool bearish)
{
    if (bullish && !bearish) {
        return QStringLiteral("bullish");
    }
    if (bearish && !bullish) {
        return QStringLiteral("bearish");
    }
    return QStringLiteral("mixed");
}

}  // namespace

std::optional<double> expected_move_pct_from_recent(const Json& ctx, double dte)
{
    // The days are truncated and held to at least 1, so a trade expiring today still has a
    // non-zero expected move to scale.
    const double days = std::max(1.0, std::trunc(dte));
    const std::pair<int, const char*> windows[] = {
        {7, "move_7d_pct"}, {15, "move_15d_pct"}, {30, "move_30d_pct"}, {60, "move_60d_pct"}, {90, "move_90d_pct"}};
    std::vector<double> scaled;
    for (const auto& [window_days, key] : windows) {
        if (const std::optional<double> move = ctx_float(ctx, key)) {
            // The sign is dropped because only distance matters. For 30 days, moves of 3 % over 7
            // days, -5 % over 30 and 9 % over 90 become about 6.2, 5.0 and 5.2, and the middle
            // value is 5.2.
            scaled.push_back(std::fabs(*move) * std::sqrt(days / window_days));
        }
    }
    if (scaled.empty()) {
        return std::nullopt;
    }
    std::sort(scaled.begin(), scaled.end());
    return scaled[scaled.size() / 2];
}

QString infer_trend_regime(const Json& ctx)
{
    const Json& stated = base::json_member(ctx, "ma_regime");
    const QString regime = base::is_empty_value(stated) ? QString() : base::json_to_text(stated).trimmed().toLower();
    if (regime == "bullish" || regime == "bearish" || regime == "mixed") {
        return regime;
    }
    // Both moves must exist and share a strict sign; a missing or zero move falls through to
    // "mixed".
    const std::optional<double> mv30 = ctx_float(ctx, "move_30d_pct");
    const std::optional<double> mv90 = ctx_float(ctx, "move_90d_pct");
    if (mv30 && mv90 && *mv30 > 0 && *mv90 > 0) {
        return QStringLiteral("bullish");
    }
    if (mv30 && mv90 && *mv30 < 0 && *mv90 < 0) {
        return QStringLiteral("bearish");
    }
    return QStringLiteral("mixed");
}

QString directional_bias(const QString& key, const LegsBySide& legs)
{
    const FitTraits& row = traits(key);
    switch (row.lean) {
    case LegLean::None:
        return row.direction;
    case LegLean::ShortSide:
        // Only the sold legs count: short calls without short puts read as bullish, the reverse as
        // bearish, and both or neither as mixed.
        return lean(!legs.sell_calls.empty(), !legs.sell_puts.empty());
    case LegLean::OptionSide:
        return lean(!legs.buy_calls.empty() || !legs.sell_calls.empty(),
                    !legs.buy_puts.empty() || !legs.sell_puts.empty());
    case LegLean::SyntheticPair:
        // A long call with a short put leans up, a short call with a long put down.
        return lean(!legs.buy_calls.empty() && !legs.sell_puts.empty(),
                    !legs.sell_calls.empty() && !legs.buy_puts.empty());
    }
    return row.direction;
}

QString volatility_bias(const QString& key)
{
    return traits(key).volatility;
}

QString strategy_profile(const QString& key)
{
    return traits(key).profile;
}

std::pair<int, int> dte_window(const QString& key)
{
    const FitTraits& row = traits(key);
    return {row.dte_min, row.dte_max};
}

std::optional<double> required_move_pct_for_bias(const QString& direction_bias, std::optional<double> spot,
                                                 std::optional<double> target_strike)
{
    // A spot of zero or less is refused because it is the divisor below. With spot 100 and strike
    // 105, a bullish lean needs 5 %, a bearish one 0 % since the strike is already behind the
    // price, and any other lean 5 %.
    if (!spot || !target_strike || *spot <= 0) {
        return std::nullopt;
    }
    const double s = *spot;
    const double k = *target_strike;
    if (direction_bias == "bullish") {
        return std::max(0.0, (k - s) / s * 100.0);
    }
    if (direction_bias == "bearish") {
        return std::max(0.0, (s - k) / s * 100.0);
    }
    return std::fabs((k - s) / s) * 100.0;
}

}  // namespace strategies::detail
