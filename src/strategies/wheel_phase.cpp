/*
 * Classifies a wheel position with one pass over its legs and then a fixed series of tests. The
 * pass fills three totals (net shares, short put contracts, short call contracts) and the tests
 * read nothing else, so the order of the legs does not matter. The answer is a copy of a row from
 * a constant table, picked by its key.
 */
#include "strategies/wheel_phase.h"

namespace strategies {

namespace {

// The wheel reads whole numbers with 0 as its failure value.
std::int64_t int_or_zero(const FitLeg& leg, const char* name)
{
    // A missing attribute and an unreadable one both give 0, which makes wheel_stock_qty go on to
    // the next name.
    const Json* value = leg.attribute(name);
    return value ? detail::safe_int(*value).value_or(0) : 0;
}

std::int64_t option_qty(const FitLeg& leg)
{
    const Json* value = leg.attribute("qty");
    // An absent qty counts as one contract. Unreadable text becomes 0 and is then raised to 1, as
    // is a negative value such as -3, so a short leg adds at least one contract.
    const std::int64_t q = value ? detail::safe_int(*value).value_or(0) : 1;
    return std::max<std::int64_t>(1, q == 0 ? 1 : q);
}

WheelPhaseInfo phase(const char* key)
{
    static const WheelPhaseInfo phases[] = {
        {"mixed_transition", "Mixed Transition", "Wheel Strategy - Transition Review",
         "Shares and short puts are both open; review whether the wheel is between phases or drifting."},
        {"covered_call", "Covered Call Phase", "Wheel Strategy - Covered Call Phase",
         "Shares are assigned and a covered call is active."},
        {"assigned_shares", "Assigned Shares Phase", "Wheel Strategy - Assigned Shares Phase",
         "Shares are assigned and the next covered-call cycle has not been opened yet."},
        {"put_entry", "Put Entry Phase", "Wheel Strategy - Put Entry",
         "The wheel is in its cash-secured short-put entry phase."},
    };
    for (const WheelPhaseInfo& info : phases) {
        if (info.key == QLatin1String(key)) {
            return info;
        }
    }
    // An unknown key gets the put entry row, so that row has to stay at index 3.
    return phases[3];
}

}  // namespace

namespace detail {

std::int64_t wheel_stock_qty(const FitLeg& leg)
{
    for (const char* name : {"quantity_shares", "qty", "qty_shares", "shares"}) {
        const std::int64_t q = int_or_zero(leg, name);
        // Negative counts are passed over as well: quantity_shares -100 with qty 100 gives 100.
        if (q > 0) {
            return q;
        }
    }
    return 0;
}

}  // namespace detail

WheelPhaseInfo detect_wheel_phase(const std::vector<FitLeg>& legs)
{
    std::int64_t net_shares = 0;
    std::int64_t short_puts = 0;
    std::int64_t short_calls = 0;
    for (const FitLeg& leg : legs) {
        const QString type = detail::leg_type(leg);
        if (type == "STOCK") {
            const std::int64_t q = detail::wheel_stock_qty(leg);
            if (q > 0) {
                net_shares += detail::side(leg) == "BUY" ? q : -q;
            }
        } else if (type == "OPTION" && detail::side(leg) == "SELL") {
            const QString right = detail::right(leg);
            if (right == "PUT") {
                short_puts += option_qty(leg);
            } else if (right == "CALL") {
                short_calls += option_qty(leg);
            }
        }
    }
    // This test comes first because shares with both a short put and a short call open would also
    // pass the covered-call test below.
    if (net_shares > 0 && short_puts > 0) {
        return phase("mixed_transition");
    }
    if (net_shares > 0 && short_calls > 0) {
        return phase("covered_call");
    }
    if (net_shares > 0) {
        return phase("assigned_shares");
    }
    return phase("put_entry");
}

}  // namespace strategies
