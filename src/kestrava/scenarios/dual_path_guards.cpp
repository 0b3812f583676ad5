/*
 * Decides whether a single option leg, a debit spread or a credit spread fits the spot and target
 * price. Limits for strike distance and spread width grow with the expected move but are held
 * between shares of the spot. The three leg checks combine these limits with a quote test, and
 * each refuses a candidate without a target price.
 */
#include "kestrava/scenarios/dual_path_guards.h"

#include "kestrava/refresh/market_data.h"
#include "kestrava/scenarios/dual_path_rows.h"
#include "kestrava/scenarios/dual_path_thesis.h"

#include <algorithm>
#include <cmath>

namespace kestrava::dual_path {

double target_move_abs(std::optional<double> spot, std::optional<double> target_price)
{
    if (!spot || !target_price) {
        return 0.0;
    }
    return std::fabs(*target_price - *spot);
}

double max_vertical_width(std::optional<double> spot, std::optional<double> target_price)
{
    const double move = target_move_abs(spot, target_price);
    if (!spot || *spot <= 0.0) {
        return std::max(1.0, move);
    }
    // One and a half times the move, held between 3% and 7% of the spot, and at least 1.0. With
    // spot 100, a target of 104 gives 6 and a target of 110 gives 7.
    return std::max(1.0, std::min(std::max(1.5 * move, 0.03 * *spot), 0.07 * *spot));
}

double target_strike_tolerance(std::optional<double> spot, std::optional<double> target_price)
{
    const double move = target_move_abs(spot, target_price);
    if (!spot || *spot <= 0.0) {
        return std::max(0.5, 0.5 * move);
    }
    // Spot 100 and target 104 give 2; a target equal to the spot gives 1.
    return std::max(0.5, std::min(std::max(0.5 * move, 0.01 * *spot), 0.03 * *spot));
}

bool quote_quality_ok(const Json& row, double max_spread_pct)
{
    const std::optional<double> spread = row_spread_pct(row);
    // A row whose spread cannot be worked out passes.
    return !spread || *spread <= max_spread_pct;
}

bool single_leg_sane(const QString& direction, const Json& row, std::optional<double> spot,
                     std::optional<double> target_price)
{
    const std::optional<double> strike = safe_float(member(row, "strike"));
    if (!strike || !target_price || !quote_quality_ok(row)) {
        return false;
    }
    const double tolerance = target_strike_tolerance(spot, target_price);
    // Without a usable spot the strike is compared with itself, so only the target side limits it.
    const double reference = (spot && *spot != 0.0) ? *spot : *strike;
    if (is_bearish(direction)) {
        return *strike >= *target_price - tolerance && *strike <= reference + tolerance;
    }
    // With spot 100, target 104 and tolerance 2, strikes from 98 to 106 pass.
    return *strike <= *target_price + tolerance && *strike >= reference - tolerance;
}

bool debit_spread_sane(const SpreadLegs& legs)
{
    if (!quote_quality_ok(*legs.long_row) || !quote_quality_ok(*legs.short_row)) {
        return false;
    }
    const double width = std::fabs(legs.short_strike - legs.long_strike);
    if (width > max_vertical_width(legs.spot, legs.target_price)) {
        return false;
    }
    const double tol = target_strike_tolerance(legs.spot, legs.target_price);
    if (!legs.target_price) {
        return false;
    }
    const double reference = (legs.spot && *legs.spot != 0.0) ? *legs.spot : legs.long_strike;
    // The short strike belongs near the target, within the spread's own width or the tolerance,
    // whichever is larger.
    if (std::fabs(legs.short_strike - *legs.target_price) > std::max(width, tol)) {
        return false;
    }
    return legs.bearish ? legs.long_strike >= reference - tol : legs.long_strike <= reference + tol;
}

bool credit_spread_sane(const SpreadLegs& legs)
{
    if (!quote_quality_ok(*legs.short_row) || !quote_quality_ok(*legs.long_row)) {
        return false;
    }
    const double width = std::fabs(legs.short_strike - legs.long_strike);
    if (width > max_vertical_width(legs.spot, legs.target_price)) {
        return false;
    }
    const double tol = target_strike_tolerance(legs.spot, legs.target_price);
    // Unlike the debit check, a missing spot is refused here, because the band for the short
    // strike is built around it.
    if (!legs.spot || !legs.target_price) {
        return false;
    }
    const double spot = *legs.spot;
    const double target = *legs.target_price;
    const double reach = std::max(width, tol);
    if (legs.bearish) {
        // Spot 100, target 96 and width 5 let the short strike lie between 98 and 105.
        const double upper_band = std::max(spot + reach, target + reach);
        return legs.short_strike >= spot - tol && legs.short_strike <= upper_band;
    }
    // The mirror case: spot 100, target 104 and width 5 allow 95 to 102.
    const double lower_band = std::min(spot - reach, target - reach);
    return legs.short_strike <= spot + tol && legs.short_strike >= lower_band;
}

}  // namespace kestrava::dual_path
