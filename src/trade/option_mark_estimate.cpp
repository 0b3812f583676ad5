#include "trade/option_mark_estimate.h"

#include "base/values.h"
#include "trade/trade_pl.h"
#include "trade/trade_market_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace trade {
namespace {

// None, empty text, text that is no number and NaN all count as "no number".
std::optional<double> member_number(const Json& map, const char* key)
{
    return base::safe_float(base::json_member(map, key));
}

// The members an estimate takes the underlying's price from, the first number found winning: the
// live snapshot's now, the entry snapshot's at entry.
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

// The members `keys` of `snapshot` that it has, as an object.
Json spot_members(const base::SharedJson& snapshot, const SpotKeys& keys)
{
    const std::vector<Json> values = snapshot.members({keys[0], keys[1], keys[2]});
    Json out = Json::object();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!values[i].is_null()) {
            out[keys[i]] = values[i];
        }
    }
    return out;
}

}  // namespace

MarkEstimateContext stored_mark_estimate_context(const base::SharedJson& live_snapshot,
                                                 const base::SharedJson& entry_snapshot)
{
    MarkEstimateContext context;
    context.live_snapshot = spot_members(live_snapshot, LIVE_SPOT_KEYS);
    context.entry_snapshot = spot_members(entry_snapshot, ENTRY_SPOT_KEYS);
    return context;
}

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

std::optional<double> estimate_option_leg_mark(const QString& symbol, const Json& leg,
                                               const MarkEstimateContext& context)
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

    auto spot = first_number(context.live_snapshot, LIVE_SPOT_KEYS);
    if (!spot && context.allow_live_lookup) {
        spot = trade::get_underlying_last(symbol);
    }
    const auto entry_spot = first_number(context.entry_snapshot, ENTRY_SPOT_KEYS);

    if (!spot) {
        return std::max(*entry_price, 0.0);
    }
    const double current_intrinsic = option_intrinsic_value(*spot, *strike, right);
    if (!entry_spot) {
        return std::max({*entry_price, current_intrinsic, 0.0});
    }
    const double entry_intrinsic = option_intrinsic_value(*entry_spot, *strike, right);
    const double entry_extrinsic = std::max(*entry_price - entry_intrinsic, 0.0);
    return std::max(current_intrinsic + entry_extrinsic, 0.0);
}

}  // namespace trade
