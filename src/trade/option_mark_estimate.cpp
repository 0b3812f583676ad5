#include "trade/option_mark_estimate.h"

#include "base/values.h"
#include "trade/trade_pl.h"
#include "trade/trade_market_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace trade {
namespace {

// None, empty text, text that is no number and NaN all count as "no number".
std::optional<double> member_number(const Json& map, const char* key)
{
    return base::safe_float(base::json_member(map, key));
}

// The members an estimate takes the underlying's price from, the first that is a number winning:
// the live snapshot's now, the entry snapshot's at entry.
using SpotKeys = std::array<const char*, 3>;
constexpr SpotKeys LIVE_SPOT_KEYS = {"spot_price", "last_price", "regular_market_price"};
constexpr SpotKeys ENTRY_SPOT_KEYS = {"spot_price", "last_close", "previous_close"};

std::optional<double> first_number(const Json& map, const SpotKeys& keys)
{
    for (const char* key : keys) {
        if (auto v = member_number(map, key)) {
            return v;
        }
    }
    return std::nullopt;
}

// The same, of a stored snapshot read for these members alone.
std::optional<double> first_number(const base::SharedJson& snapshot, const SpotKeys& keys)
{
    for (const Json& value : snapshot.members({keys[0], keys[1], keys[2]})) {
        if (auto number = base::safe_float(value)) {
            return number;
        }
    }
    return std::nullopt;
}

}  // namespace

double option_intrinsic_value(double spot, double strike, const QString& right)
{
    const QString r = right.toUpper();
    if (r == QLatin1String("CALL")) {
        return std::max(spot - strike, 0.0);
    }
    if (r == QLatin1String("PUT")) {
        return std::max(strike - spot, 0.0);
    }
    return 0.0;
}

namespace {

// What an estimate reads of a leg.
struct LegTerms {
    double strike = 0.0;
    double entry_price = 0.0;
    QString right;  // "CALL" or "PUT"
};

// None when the leg cannot be priced (no strike, no or a negative entry premium, a right that is
// neither call nor put).
std::optional<LegTerms> leg_terms(const Json& leg)
{
    const auto strike = member_number(leg, "strike");
    const auto entry_price = member_number(leg, "entry_price");
    QString right;
    if (leg.is_object() && leg.contains("right") && leg["right"].is_string()) {
        right = QString::fromStdString(leg["right"].get<std::string>());
    }
    right = right.trimmed().toUpper();
    if (!strike || !entry_price || *entry_price < 0.0 ||
        (right != QLatin1String("CALL") && right != QLatin1String("PUT"))) {
        return std::nullopt;
    }
    return LegTerms{*strike, *entry_price, right};
}

double estimate_from(const LegTerms& leg, const MarkEstimateSpots& spots)
{
    if (!spots.spot) {
        return std::max(leg.entry_price, 0.0);
    }
    const double current_intrinsic = option_intrinsic_value(*spots.spot, leg.strike, leg.right);
    if (!spots.entry_spot) {
        return std::max({leg.entry_price, current_intrinsic, 0.0});
    }
    const double entry_intrinsic = option_intrinsic_value(*spots.entry_spot, leg.strike, leg.right);
    const double entry_extrinsic = std::max(leg.entry_price - entry_intrinsic, 0.0);
    return std::max(current_intrinsic + entry_extrinsic, 0.0);
}

}  // namespace

std::optional<double> estimate_option_leg_mark(const QString& symbol, const Json& leg,
                                               const MarkEstimateContext& context)
{
    const std::optional<LegTerms> terms = leg_terms(leg);
    if (!terms) {
        return std::nullopt;
    }
    MarkEstimateSpots spots;
    spots.spot = first_number(context.live_snapshot, LIVE_SPOT_KEYS);
    if (!spots.spot && context.allow_live_lookup) {
        spots.spot = trade::get_underlying_last(symbol);
    }
    spots.entry_spot = first_number(context.entry_snapshot, ENTRY_SPOT_KEYS);
    return estimate_from(*terms, spots);
}

MarkEstimateSpots stored_mark_estimate_spots(const base::SharedJson& live_snapshot,
                                             const base::SharedJson& entry_snapshot)
{
    return {first_number(live_snapshot, LIVE_SPOT_KEYS), first_number(entry_snapshot, ENTRY_SPOT_KEYS)};
}

std::optional<double> estimate_option_leg_mark(const Json& leg, const MarkEstimateSpots& spots)
{
    const std::optional<LegTerms> terms = leg_terms(leg);
    if (!terms) {
        return std::nullopt;
    }
    return estimate_from(*terms, spots);
}

}  // namespace trade
