#include "strategies/fit_heuristics.h"

#include "base/values.h"

#include <algorithm>
#include <cmath>

namespace strategies::detail {

namespace {

// Direction "by_legs" is decided from the leg lists.
struct KeyTraits {
    const char* key;
    const char* direction;
    const char* volatility;
    const char* profile;
    int dte_min;
    int dte_max;
};

constexpr KeyTraits KEY_TRAITS[] = {
    {"cash_secured_put", "bullish", "neutral", "income", 14, 75},
    {"short_put", "bullish", "neutral", "income", 14, 75},
    {"covered_call", "bullish", "neutral", "income", 14, 75},
    {"pmcc", "bullish", "neutral", "managed", 10, 75},
    {"vertical_call", "bullish", "neutral", "directional", 7, 75},
    {"vertical_put", "bearish", "neutral", "directional", 7, 75},
    {"long_call", "bullish", "neutral", "directional", 7, 120},
    {"leaps_call", "bullish", "neutral", "directional", 365, 761},
    {"long_put", "bearish", "neutral", "directional", 7, 120},
    {"leaps_put", "bearish", "neutral", "directional", 365, 761},
    {"protective_put", "bullish", "neutral", "directional", 7, 120},
    {"iron_condor", "neutral", "short_vol", "income", 7, 60},
    {"iron_butterfly", "neutral", "short_vol", "income", 7, 60},
    {"long_straddle", "neutral", "long_vol", "long_vol", 7, 90},
    {"long_strangle", "neutral", "long_vol", "long_vol", 7, 90},
    {"calendar_call", "bullish", "neutral", "managed", 10, 75},
    {"calendar_put", "bearish", "neutral", "managed", 10, 75},
    {"diagonal_spread", "by_legs", "neutral", "managed", 10, 90},
    {"ratio_spread", "by_legs", "neutral", "managed", 7, 90},
    {"call_ratio_spread", "bullish", "neutral", "managed", 7, 90},
    {"put_ratio_spread", "bearish", "neutral", "managed", 7, 90},
    {"synthetic_stock", "by_legs", "neutral", "synthetic", 7, 120},
    {"synthetic_covered_call", "by_legs", "neutral", "synthetic", 7, 120},
    {"synthetic_put", "by_legs", "neutral", "synthetic", 7, 120},
};

constexpr KeyTraits OTHER_KEY = {"", "mixed", "neutral", "balanced", 7, 120};

const KeyTraits& traits(const QString& key)
{
    for (const KeyTraits& row : KEY_TRAITS) {
        if (key == QLatin1String(row.key)) {
            return row;
        }
    }
    return OTHER_KEY;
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
    const double days = std::max(1.0, std::trunc(dte));
    const std::pair<int, const char*> windows[] = {
        {7, "move_7d_pct"}, {15, "move_15d_pct"}, {30, "move_30d_pct"}, {60, "move_60d_pct"}, {90, "move_90d_pct"}};
    std::vector<double> scaled;
    for (const auto& [window_days, key] : windows) {
        if (const std::optional<double> move = ctx_float(ctx, key)) {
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
    const QString regime =
        base::is_empty_value(stated) ? QString() : base::json_to_text(stated).trimmed().toLower();
    if (regime == "bullish" || regime == "bearish" || regime == "mixed") {
        return regime;
    }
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
    const KeyTraits& row = traits(key);
    if (QLatin1String(row.direction) != QLatin1String("by_legs")) {
        return QString::fromLatin1(row.direction);
    }
    if (key == "diagonal_spread") {
        return lean(!legs.sell_calls.empty(), !legs.sell_puts.empty());
    }
    if (key == "ratio_spread") {
        return lean(!legs.buy_calls.empty() || !legs.sell_calls.empty(),
                    !legs.buy_puts.empty() || !legs.sell_puts.empty());
    }
    // Synthetics: a long call with a short put leans up, a short call with a long put down.
    return lean(!legs.buy_calls.empty() && !legs.sell_puts.empty(), !legs.sell_calls.empty() && !legs.buy_puts.empty());
}

QString volatility_bias(const QString& key)
{
    return QString::fromLatin1(traits(key).volatility);
}

QString strategy_profile(const QString& key)
{
    return QString::fromLatin1(traits(key).profile);
}

std::pair<int, int> dte_window(const QString& key)
{
    const KeyTraits& row = traits(key);
    return {row.dte_min, row.dte_max};
}

std::optional<double> required_move_pct_for_bias(const QString& direction_bias, std::optional<double> spot,
                                                 std::optional<double> target_strike)
{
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
