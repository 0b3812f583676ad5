#pragma once
// The phase a wheel position stands in (short put entry, assigned shares, covered call, or a
// mixed transition), judged from its legs alone.
#include "strategies/strategy_keys.h"

#include <QString>

#include <vector>

namespace strategies {

struct WheelPhaseInfo {
    QString key;
    QString label;
    QString strategy_name;
    QString summary;

    bool is_put_entry() const { return key == QLatin1String("put_entry"); }
    bool is_assigned_shares() const { return key == QLatin1String("assigned_shares"); }
    bool is_covered_call() const { return key == QLatin1String("covered_call"); }
    bool is_mixed_transition() const { return key == QLatin1String("mixed_transition"); }

    bool operator==(const WheelPhaseInfo&) const = default;
};

// Nets the shares of the stock legs by side (a buy adds, any other side subtracts) and sums the
// contracts of the short puts and short calls: shares with a short put open are a transition,
// shares with a short call the covered-call phase, shares alone the assigned phase, anything
// else (no legs, flat or short stock) the put entry. Odd legs never make it fail.
WheelPhaseInfo detect_wheel_phase(const std::vector<FitLeg>& legs);

namespace detail {

// Share count of a stock leg: the first positive whole value of quantity_shares, qty,
// qty_shares, shares; 0 when none is.
std::int64_t wheel_stock_qty(const FitLeg& leg);

}  // namespace detail

}  // namespace strategies
