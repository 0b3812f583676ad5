#pragma once
// Estimated premium of an open option leg when no quoted or stored mark is at hand: the
// intrinsic value at the current underlying price plus the extrinsic value paid at entry.
// No time decay and no volatility model; the estimate only follows the underlying.
#include "base/json.h"
#include "base/shared_json.h"

#include <QString>
#include <optional>

namespace trade {

// Intrinsic value per share. `right` is upper-cased but not trimmed: "CALL" and "PUT" only.
double option_intrinsic_value(double spot, double strike, const QString& right);

struct MarkEstimateContext {
    Json live_snapshot;              // the trade's stored live snapshot (may be null)
    Json entry_snapshot;             // market values stored at entry (may be null)
    bool allow_live_lookup = false;  // may ask the quote service for the latest price
};

// `leg` is an option leg in its dictionary form; only "strike", "entry_price" and "right" are
// read. None when the leg cannot be priced (no strike, no or a negative entry premium, a right
// that is neither call nor put).
std::optional<double> estimate_option_leg_mark(const QString& symbol, const Json& leg,
                                               const MarkEstimateContext& context = {});

// The prices an estimate goes from: the underlying's now (the live snapshot's "spot_price",
// "last_price" or "regular_market_price", the first that is a number) and at entry (the entry
// snapshot's "spot_price", "last_close" or "previous_close").
struct MarkEstimateSpots {
    std::optional<double> spot;
    std::optional<double> entry_spot;
};
// Those of a trade's stored snapshots, without a live lookup. Each snapshot is read for these
// members alone: one held as its text is not built for them.
MarkEstimateSpots stored_mark_estimate_spots(const base::SharedJson& live_snapshot,
                                             const base::SharedJson& entry_snapshot);
// estimate_option_leg_mark from those prices.
std::optional<double> estimate_option_leg_mark(const Json& leg, const MarkEstimateSpots& spots);

}  // namespace trade
