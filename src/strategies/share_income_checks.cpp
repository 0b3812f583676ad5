// Structure templates of the share-based and income strategies: the poor man's covered call,
// the covered call, the cash-secured put, the wheel by phase and the protective put.
#include "strategies/fit_stage.h"
#include "strategies/wheel_phase.h"

#include <algorithm>

namespace strategies::detail {

namespace {

// Looks at bought calls and puts only; stock legs and sold options don't affect it.
bool no_long_options(const FitStage& s)
{
    return s.buy_calls.empty() && s.buy_puts.empty();
}

// Products with the contract count are taken as reals: quantities are bounded, the count is not.
double times_contracts(const FitStage& s, const LegList& legs)
{
    // Widened to double before the multiplication. Stock and option legs are scaled alike, so with
    // 100 shares, one short call and a count of 2 the cover test compares 200 with 100 * 2.
    return double(qty_sum(legs)) * s.contracts_eff;
}

}  // namespace

// Judges one long and one short call chosen by expiry, while presence and quantity are judged over
// the whole lists. Either pick may be null, so each reading below is guarded, and a value that
// can't be read fails its row instead of leaving it out.
void record_pmcc(FitStage& s)
{
    const auto [long_leg, short_leg] = s.pick_long_short("CALL");
    s.target_strike_for_thesis = short_leg ? strike(*short_leg) : std::nullopt;
    const std::optional<std::int64_t> gap_days =
        long_leg && short_leg ? exp_gap_days(*long_leg, *short_leg) : std::nullopt;
    const std::optional<double> long_strike = long_leg ? strike(*long_leg) : std::nullopt;
    const std::optional<double> short_strike = short_leg ? strike(*short_leg) : std::nullopt;

    s.add("Has long call and short call", !s.buy_calls.empty() && !s.sell_calls.empty(), W_CORE);
    s.add("Long call expires after short call", long_leg && short_leg && expires_after(*long_leg, *short_leg), W_CORE);
    s.add("Long call strike is below short call strike", long_strike && short_strike && *long_strike < *short_strike,
          W_SUPPORT);
    // A gap of exactly 14 days passes.
    s.add("Expiry gap is at least ~14 days", gap_days && *gap_days >= 14, W_SUPPORT);
    // The floor of 1 lets a single short call pass this row even without a long call; that case
    // already fails the first row. Two short calls against one long call fail, as 2 > 1.
    s.add("Short-call quantity does not exceed long-call quantity",
          qty_sum(s.sell_calls) <= std::max<std::int64_t>(1, qty_sum(s.buy_calls)), W_CORE);
    s.add("No short puts in baseline PMCC", s.sell_puts.empty(), W_SOFT);
}

void record_covered_call(FitStage& s)
{
    const double shares_eff = times_contracts(s, s.stock_legs);
    const double short_calls_eff = times_contracts(s, s.sell_calls);
    // With several short calls the highest strike stands for them all, both as the thesis strike
    // and in the spot row.
    const std::optional<double> short_call_strike = highest_strike(s.sell_calls);
    s.target_strike_for_thesis = short_call_strike;

    s.add("Has stock shares", shares_eff > 0, W_CORE);
    s.add("Has at least one short call", !s.sell_calls.empty(), W_CORE);
    // The test for short calls above 0 matters, since with none the comparison would be shares >=
    // 0 and pass. With 200 shares two calls are covered and three, needing 300, are not.
    s.add("Shares cover short calls (100 shares each)", short_calls_eff > 0 && shares_eff >= 100 * short_calls_eff,
          W_CORE);
    // Without a strike or a usable spot no row is recorded at all, neither passed nor failed.
    if (short_call_strike && s.has_spot()) {
        s.add("Short call strike is not below spot (typical entry)", *short_call_strike >= *s.spot_val, W_SUPPORT);
    }
    s.add("No short puts in base covered call", s.sell_puts.empty(), W_SUPPORT);
    s.add("No extra long options in base structure", no_long_options(s), W_SOFT);
}

void record_cash_secured_put(FitStage& s)
{
    // The highest short put strike becomes the thesis strike and is the one compared with spot; a
    // strike equal to spot passes.
    const std::optional<double> put_strike = highest_strike(s.sell_puts);
    s.target_strike_for_thesis = put_strike;

    s.add("Has at least one short put", !s.sell_puts.empty(), W_CORE);
    s.add("No short calls in base CSP", s.sell_calls.empty(), W_CORE);
    s.add("No stock shares in base CSP", s.stock_legs.empty(), W_SUPPORT);
    s.add("No long options in base CSP", no_long_options(s), W_SUPPORT);
    if (put_strike && s.has_spot()) {
        s.add("Short put strike is at/below spot (typical entry)", *put_strike <= *s.spot_val, W_SOFT);
    }
}

void record_wheel(FitStage& s)
{
    // The phase nets shares by side; the rows below add every stock leg whatever its side.
    const WheelPhaseInfo wheel_phase = detect_wheel_phase(s.legs);
    // Read once for all phases. The branches differ in which strike they hand to the thesis and in
    // the weight a row gets: leftover short puts weigh W_SUPPORT in the covered-call phase but
    // W_CORE after assignment.
    const std::optional<double> put_strike = highest_strike(s.sell_puts);
    const std::optional<double> short_call_strike = highest_strike(s.sell_calls);
    const double shares_eff = times_contracts(s, s.stock_legs);
    const double short_calls_eff = times_contracts(s, s.sell_calls);

    // The phases are asked in this order and the first match records its rows alone; whatever none
    // of the three claims goes to the last branch.
    if (wheel_phase.is_put_entry()) {
        s.target_strike_for_thesis = put_strike;
        s.add("Has at least one short put for wheel entry", !s.sell_puts.empty(), W_CORE);
        s.add("No short calls in wheel put-entry phase", s.sell_calls.empty(), W_CORE);
        s.add("No stock shares in wheel put-entry phase", s.stock_legs.empty(), W_SUPPORT);
        s.add("No long options in wheel put-entry phase", no_long_options(s), W_SUPPORT);
        if (put_strike && s.has_spot()) {
            s.add("Short put strike is at/below spot (typical wheel entry)", *put_strike <= *s.spot_val, W_SOFT);
        }
    } else if (wheel_phase.is_covered_call()) {
        s.target_strike_for_thesis = short_call_strike;
        s.add("Has stock shares in wheel covered-call phase", shares_eff > 0, W_CORE);
        s.add("Has at least one short call in wheel covered-call phase", !s.sell_calls.empty(), W_CORE);
        s.add("Shares cover short calls (100 shares each)", short_calls_eff > 0 && shares_eff >= 100 * short_calls_eff,
              W_CORE);
        s.add("No short puts remain in current wheel phase", s.sell_puts.empty(), W_SUPPORT);
        s.add("No extra long options in current wheel phase", no_long_options(s), W_SOFT);
        if (short_call_strike && s.has_spot()) {
            s.add("Short call strike is not below spot (typical covered-call phase)", *short_call_strike >= *s.spot_val,
                  W_SUPPORT);
        }
    } else if (wheel_phase.is_assigned_shares()) {
        // Holding shares with no option sold gives no strike to aim at, so the thesis strike is
        // cleared explicitly.
        s.target_strike_for_thesis = std::nullopt;
        s.add("Has stock shares in assigned wheel phase", shares_eff > 0, W_CORE);
        s.add("No short puts remain after assignment", s.sell_puts.empty(), W_CORE);
        s.add("No short call is active yet in this wheel phase", s.sell_calls.empty(), W_SUPPORT);
        s.add("No extra long options in assigned wheel phase", no_long_options(s), W_SOFT);
    } else {
        // The put strike leads unless it is absent or 0; a put strike of 0 with a short call at 55
        // gives 55. With neither, the thesis strike stays empty.
        s.target_strike_for_thesis = put_strike && *put_strike != 0 ? put_strike : short_call_strike;
        // Fails only when short puts and stock legs are both present; either one alone passes.
        s.add("Wheel structure is not mixing short puts with assigned shares",
              s.sell_puts.empty() || s.stock_legs.empty(), W_CORE);
        // Passes when there are no short calls, unlike the cover row of the covered-call phase.
        // One short call against 60 shares fails, as 60 < 100.
        s.add("Wheel transition does not leave uncovered short calls",
              !(short_calls_eff > 0) || shares_eff >= 100 * short_calls_eff, W_CORE);
        s.add("Wheel transition is free of extra long-option clutter", no_long_options(s), W_SUPPORT);
    }
}

// Cover runs the other way round from the covered call: here the puts must reach the share count,
// and more puts than needed still pass.
void record_protective_put(FitStage& s)
{
    const double shares_eff = times_contracts(s, s.stock_legs);
    const double long_put_qty = times_contracts(s, s.buy_puts);
    const std::optional<double> floor = highest_strike(s.buy_puts);
    s.target_strike_for_thesis = floor;

    s.add("Has stock shares", shares_eff > 0, W_CORE);
    s.add("Has at least one long put", !s.buy_puts.empty(), W_CORE);
    // For 250 shares two puts reach 200 and fail, three reach 300 and pass. Without shares the row
    // fails, although 0 >= 0 would hold.
    s.add("Long put quantity reasonably covers shares", shares_eff > 0 && 100 * long_put_qty >= shares_eff, W_CORE);
    s.add("No short options in base hedge structure", s.sell_calls.empty() && s.sell_puts.empty(), W_SUPPORT);
    if (floor && s.has_spot()) {
        // Allows a strike up to 10% above spot: with spot at 100, a 105 put passes and a 115 put
        // fails.
        s.add("Put strike is not above spot by large amount", *floor <= 1.1 * *s.spot_val, W_SOFT);
    }
}

}  // namespace strategies::detail
