#pragma once
// The lines an option lane candidate must stay inside: strikes between spot and the thesis
// target (widened by a tolerance), verticals no wider than the move calls for, and quotes whose
// bid-ask spread is tight enough to trust. Missing inputs make a guard say no.
#include "base/json.h"

#include <QString>

#include <optional>

namespace kestrava::dual_path {

inline constexpr double MAX_QUOTE_SPREAD_PCT = 35.0;

// |target - spot|, 0.0 when either is missing.
double target_move_abs(std::optional<double> spot, std::optional<double> target_price);
// max(1, min(max(1.5 x move, 3 % of spot), 7 % of spot)); without a positive spot max(1, move).
double max_vertical_width(std::optional<double> spot, std::optional<double> target_price);
// max(0.5, min(max(0.5 x move, 1 % of spot), 3 % of spot)); without a positive spot max(0.5, move / 2).
double target_strike_tolerance(std::optional<double> spot, std::optional<double> target_price);
// True when the row's spread is at most `max_spread_pct` of its mid, or cannot be worked out.
bool quote_quality_ok(const Json& row, double max_spread_pct = MAX_QUOTE_SPREAD_PCT);

bool single_leg_sane(const QString& direction, const Json& row, std::optional<double> spot,
                     std::optional<double> target_price);

struct SpreadLegs {
    bool bearish = false;
    double long_strike = 0.0;
    double short_strike = 0.0;
    std::optional<double> spot;
    std::optional<double> target_price;
    const Json* long_row = nullptr;
    const Json* short_row = nullptr;
};
// The sold strike near the target, the bought strike near the money.
bool debit_spread_sane(const SpreadLegs& legs);
// The sold strike near spot, on the winning side of spot and target.
bool credit_spread_sane(const SpreadLegs& legs);

}  // namespace kestrava::dual_path
