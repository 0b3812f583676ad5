#pragma once
// Expiration P/L of a snapshot's legs on a grid of underlying prices, the breakevens of such a
// curve, and the snapshot's option legs in the plain form the cycle pictures read.
//
// The curve counts each option leg qty x contracts contracts of 100 shares (a bought leg pays its
// premium, every other leg receives it; a right other than "CALL" is valued as a put) and the
// stock's shares x contracts from their entry price. Unreadable quantities, premiums and strikes
// throw std::invalid_argument; the picture's caller catches that.
#include "base/json.h"
#include "trade/snapshot_payload.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace trade {

// Prices ascending and P/L in dollars, equal in length; both empty means nothing to draw.
struct PayoffCurve {
    std::vector<double> xs;
    std::vector<double> ys;

    bool empty() const { return xs.empty() || ys.empty(); }
};

// One option leg as the cycle pictures and the leg summary read it. `expiration` is passed on
// as the leg carries it (null when absent); `qty` is not scaled by any contracts count.
struct SnapshotOptionLeg {
    QString side;   // upper case, may be empty
    QString right;  // upper case, may be empty
    std::optional<double> strike;
    Json expiration;
    std::int64_t qty = 0;
    std::optional<double> price;

    bool operator==(const SnapshotOptionLeg&) const = default;
};

// The grid spans 0.6 to 1.4 times the centre (the stock's entry price when positive, else the
// mean strike) with `points` evenly spaced prices plus the centre and the strikes inside it,
// rounded to 6 decimals, de-duplicated and sorted. Empty without option legs, without a usable
// strike, when the range collapses, or with fewer than two points (no spacing to speak of).
PayoffCurve compute_payload_payoff_curve(const Json& payload, const std::vector<SnapshotLeg>& legs,
                                         const Json& contracts = 1, int points = 80);

// Prices where the curve crosses or touches zero, by linear interpolation, rounded to cents;
// a value closer than 0.05 to one already found is dropped. At most `max_points` (a negative
// count drops that many from the end). Empty for empty or unequal inputs.
std::vector<double> infer_breakevens(const std::vector<double>& xs, const std::vector<double>& ys, int max_points = 4);

// Every option leg, in leg order.
std::vector<SnapshotOptionLeg> option_leg_dicts_from_payload_legs(const std::vector<SnapshotLeg>& legs);

// One line per leg: "SELL 2 PUT 95.5 exp 2025-01-17", "BUY CALL exp —"; "—" without a leg.
QString fmt_leg_summary(const std::optional<SnapshotOptionLeg>& leg);

}  // namespace trade
