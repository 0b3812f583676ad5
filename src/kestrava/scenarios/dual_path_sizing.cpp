/*
 * Limits an option position's contract count from several sides and lets the tightest limit win.
 * Each limit is at least 1 before they are compared, so a poor value can pull the result down to 1
 * but not to 0. Nothing is kept between calls.
 */
#include "kestrava/scenarios/dual_path_sizing.h"

#include "base/values.h"
#include "kestrava/refresh/market_data.h"
#include "kestrava/scenarios/dual_path_rows.h"

#include <algorithm>
#include <cmath>

namespace kestrava::dual_path {
namespace {

// A count limit of 1..12 (a count above 12 no other limit would allow anyway).
int count_limit(double count)
{
    // Negated so that NaN, which fails every comparison, also gives 1.
    if (!(count >= 1.0)) {
        return 1;
    }
    // Compared before the cast, since converting a double too large for int is undefined.
    return count >= CONTRACT_HARD_CAP ? CONTRACT_HARD_CAP : static_cast<int>(count);
}

int cap_from(double value)
{
    const double whole = std::trunc(value);
    return static_cast<int>(std::clamp(whole, 1.0, static_cast<double>(CONTRACT_HARD_CAP)));
}

}  // namespace

std::optional<double> row_delta(const Json& row)
{
    return safe_float(member(row, "delta"));
}

// Volume 85 gives 8 and open interest 270 gives 5 (5.4 truncated), so the cap is 5; with neither
// reported it stays 12.
int row_liquidity_cap(const Json& row)
{
    const std::int64_t volume = std::max<std::int64_t>(0, safe_int(member(row, "volume"), 0));
    const Json* interest = &member(row, "openInterest");
    if (base::is_empty_value(*interest)) {
        interest = &member(row, "open_interest");
    }
    const std::int64_t open_interest = std::max<std::int64_t>(0, safe_int(*interest, 0));
    int cap = CONTRACT_HARD_CAP;
    if (volume > 0) {
        cap = std::min(cap, cap_from(static_cast<double>(volume) * 0.1));
    }
    if (open_interest > 0) {
        cap = std::min(cap, cap_from(static_cast<double>(open_interest) * 0.02));
    }
    return std::max(1, cap);
}

int recommended_contracts(const SizingInput& input)
{
    const double budget_count = std::floor(input.budget / std::max(input.risk_per_contract, 1.0));
    const int budget_limit = count_limit(budget_count);
    int exposure_limit = CONTRACT_HARD_CAP;
    if (input.target_share_exposure && *input.target_share_exposure > 0.0 && input.share_exposure_per_contract &&
        *input.share_exposure_per_contract > 0.0) {
        // Ties go to the even count: 100 / 40 = 2.5 gives 2.
        const double ratio =
            base::round_half_even(*input.target_share_exposure / std::max(*input.share_exposure_per_contract, 10.0));
        exposure_limit = count_limit(ratio);
    }
    // A missing exposure leaves its limit at 12, but a missing or non-positive liquidity cap holds
    // the result to 1.
    const int liquidity_limit = (!input.liquidity_cap || *input.liquidity_cap <= 0) ? 1 : *input.liquidity_cap;
    return std::max(1, std::min({budget_limit, exposure_limit, liquidity_limit, CONTRACT_HARD_CAP}));
}

}  // namespace kestrava::dual_path
