// Structure templates of the option structures that need no shares, of stock-only and manual
// positions, and the generic rows for every key no template knows; and the checks single
// strategies add to the ratio and synthetic templates (their rows' `own_checks`).
#include "strategies/fit_stage.h"
#include "strategies/strategy_catalogue.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace strategies::detail {

namespace {

bool both_empty(const LegList& a, const LegList& b)
{
    return a.empty() && b.empty();
}

bool any_calls(const FitStage& s)
{
    return !both_empty(s.buy_calls, s.sell_calls);
}

bool any_puts(const FitStage& s)
{
    return !both_empty(s.buy_puts, s.sell_puts);
}

// The row and its hook may both be absent, and then nothing is recorded: no failed check, just no
// extra one. Templates can therefore call this without testing first.
void record_own_checks(FitStage& s)
{
    if (s.row && s.row->own_checks) {
        s.row->own_checks(s);
    }
}

// The first leg with a strike whose rank key is best; a strike of 0 ranks last.
const FitLeg* pick_by_strike(const LegList& legs, bool highest)
{
    // Null comes back when no leg has a known strike, so callers may dereference strike(*leg) on a
    // leg they do get. With highest set, strikes 95, 100 and 0 rank as 95, 100 and -1e9, and the
    // 100 leg is returned.
    const FitLeg* best = nullptr;
    double best_key = 0;
    for (const FitLeg* leg : legs) {
        const std::optional<double> k = strike(*leg);
        if (!k) {
            continue;
        }
        const double rank = *k != 0 ? *k : (highest ? -1e9 : 1e9);
        // Testing !best first lets in a lone leg with strike 0 whatever its rank. The strict
        // comparisons keep the earlier leg when two share a strike.
        if (!best || (highest ? rank > best_key : rank < best_key)) {
            best = leg;
            best_key = rank;
        }
    }
    return best;
}

// Folds a null leg and a leg without a strike into the same empty optional, so callers need a
// single test.
std::optional<double> strike_of(const FitLeg* leg)
{
    return leg ? strike(*leg) : std::nullopt;
}

// Two unknown expirations count as different: an empty optional on either side fails before the
// dates are compared.
bool dates_equal(const FitLeg& a, const FitLeg& b)
{
    const std::optional<LegExpiration> ea = exp(a);
    const std::optional<LegExpiration> eb = exp(b);
    return ea && eb && *ea == *eb;
}

void record_long_single(FitStage& s, bool calls)
{
    const LegList& longs = calls ? s.buy_calls : s.buy_puts;
    s.target_strike_for_thesis = calls ? lowest_strike(longs) : highest_strike(longs);
    s.add(calls ? "Has at least one long call" : "Has at least one long put", !longs.empty(), W_CORE);
    s.add(calls ? "No short options in base long-call structure" : "No short options in base long-put structure",
          both_empty(s.sell_calls, s.sell_puts), W_CORE);
    s.add("No stock legs required", s.stock_legs.empty(), W_SUPPORT);
    // Compares counts, so two long calls still pass, while a long put beside one long call fails
    // with 2 legs against 1.
    s.add("Single-leg orientation is clean", !longs.empty() && s.option_legs.size() == longs.size(), W_SOFT);
}

void record_vertical(FitStage& s, bool calls)
{
    const VerticalProfile profile = vertical_profile(s.option_legs);
    // Calls aim at the upper bound and puts at the lower one, for debit and credit spreads alike:
    // 105 for a 100/105 call spread, 95 for a 95/100 put spread. The target stays empty if the
    // profile has no such bound.
    s.target_strike_for_thesis = calls ? profile.upper : profile.lower;
    if (calls) {
        s.add("2-leg same-exp opposite-side call spread detected",
              profile.kind == "bull_call" || profile.kind == "bear_call", W_CORE);
    } else {
        s.add("2-leg same-exp opposite-side put spread detected",
              profile.kind == "bull_put" || profile.kind == "bear_put", W_CORE);
    }
    s.add("Exactly two option legs", s.option_legs.size() == 2, W_CORE);
    s.add("Leg quantities match", all_same_qty(s.option_legs), W_SUPPORT);
    // Both bounds must be present before they are dereferenced. The comparison is strict, so two
    // legs at 100 have no width and fail.
    s.add("Spread width is positive", profile.lower && profile.upper && *profile.upper > *profile.lower, W_SUPPORT);
    s.add("No stock legs required", s.stock_legs.empty(), W_SOFT);
}

void record_iron_condor(FitStage& s)
{
    // With several legs per side, the shorts picked are the innermost (highest put, lowest call)
    // and the longs the outermost (lowest put, highest call).
    const FitLeg* short_put = pick_by_strike(s.sell_puts, true);
    const FitLeg* short_call = pick_by_strike(s.sell_calls, false);
    const FitLeg* long_put = pick_by_strike(s.buy_puts, false);
    const FitLeg* long_call = pick_by_strike(s.buy_calls, true);
    // The null tests must come first because the strikes are dereferenced right after them.
    // Strikes 90/95/105/110 pass; shorts that meet at 100 fail the strict middle comparison, as
    // that shape is a butterfly.
    const bool ordered = short_put && short_call && long_put && long_call && *strike(*long_put) < *strike(*short_put) &&
                         *strike(*short_put) < *strike(*short_call) && *strike(*short_call) < *strike(*long_call);

    s.add("Has short call + short put and long wings",
          !s.sell_calls.empty() && !s.sell_puts.empty() && !s.buy_calls.empty() && !s.buy_puts.empty(), W_CORE);
    s.add("Uses at least four option legs", s.option_legs.size() >= 4, W_CORE);
    s.add("All option legs share one expiration", all_same_exp(s.option_legs), W_CORE);
    s.add("Strike ordering matches condor shape", ordered, W_CORE);
    s.add("Short call/put quantities are balanced", qty_sum(s.sell_calls) == qty_sum(s.sell_puts), W_SUPPORT);
    s.add("No stock legs required", s.stock_legs.empty(), W_SOFT);
    // Both shorts are needed for a midpoint: 95 and 105 give 100. With one missing, the target
    // keeps the value it had.
    if (short_put && short_call) {
        s.target_strike_for_thesis = (*strike(*short_put) + *strike(*short_call)) / 2.0;
    }
}

void record_iron_butterfly(FitStage& s)
{
    // The butterfly takes its centre legs by leg order, not by strike.
    const FitLeg* short_call = s.sell_calls.empty() ? nullptr : s.sell_calls.front();
    const FitLeg* short_put = s.sell_puts.empty() ? nullptr : s.sell_puts.front();
    const std::optional<double> call_strike = strike_of(short_call);
    const std::optional<double> put_strike = strike_of(short_put);
    // The target is set before alignment is judged, so centre strikes 100 and 102 still give 101
    // although the alignment check then fails.
    if (call_strike && put_strike) {
        s.target_strike_for_thesis = (*call_strike + *put_strike) / 2.0;
    }
    // The tolerance is inclusive: 100 against 100.25 is aligned, 100 against 100.50 is not.
    const bool center_aligned = call_strike && put_strike && std::fabs(*call_strike - *put_strike) <= 0.25;

    bool wings_outside = false;
    // center_aligned also proves that both centre strikes are known, which the dereferences at the
    // end of this block rely on.
    if (!s.buy_puts.empty() && !s.buy_calls.empty() && short_call && short_put && center_aligned) {
        double lowest_wing_put = 1e18;
        for (const FitLeg* leg : s.buy_puts) {
            const std::optional<double> k = strike(*leg);
            // A missing or zero strike stands in as 1e9, so it loses the minimum to any ordinary
            // strike. If no wing put has a usable strike, 1e9 remains and the wings test fails.
            // The call loop mirrors this with -1e9.
            lowest_wing_put = std::min(lowest_wing_put, k && *k != 0 ? *k : 1000000000.0);
        }
        double highest_wing_call = -1e18;
        for (const FitLeg* leg : s.buy_calls) {
            const std::optional<double> k = strike(*leg);
            highest_wing_call = std::max(highest_wing_call, k && *k != 0 ? *k : -1000000000.0);
        }
        // Strict on both sides: around a centre of 100, wings at 95 and 105 pass, while a single
        // wing at 100 fails.
        wings_outside = lowest_wing_put < *put_strike && highest_wing_call > *call_strike;
    }

    s.add("Has short call + short put center", !s.sell_calls.empty() && !s.sell_puts.empty(), W_CORE);
    s.add("Has long call + long put wings", !s.buy_calls.empty() && !s.buy_puts.empty(), W_CORE);
    s.add("Center strikes are aligned", center_aligned, W_CORE);
    s.add("All option legs share one expiration", all_same_exp(s.option_legs), W_SUPPORT);
    s.add("Wing strikes sit outside center", wings_outside, W_SUPPORT);
}

void record_long_vol(FitStage& s, bool straddle)
{
    bool same_exp = false;
    bool strikes_ok = false;
    // Judges the first long call and first long put; further long legs do not affect the
    // expiration or strike checks. With either side empty, both flags stay false and their checks
    // are recorded as failed.
    if (!s.buy_calls.empty() && !s.buy_puts.empty()) {
        const FitLeg& c = *s.buy_calls.front();
        const FitLeg& p = *s.buy_puts.front();
        same_exp = dates_equal(c, p);
        const std::optional<double> kc = strike(c);
        const std::optional<double> kp = strike(p);
        // A straddle tolerates a 0.25 difference, while a strangle needs the call strictly higher.
        // Call and put both at 100 pass the first and fail the second; call 105 with put 95 does
        // the opposite.
        strikes_ok = kc && kp && (straddle ? std::fabs(*kc - *kp) <= 0.25 : *kc > *kp);
    }
    s.add("Has long call and long put", !s.buy_calls.empty() && !s.buy_puts.empty(), W_CORE);
    s.add("Call/put expirations match", same_exp, W_CORE);
    s.add(straddle ? "Call/put strikes are aligned" : "Call strike is above put strike", strikes_ok, W_CORE);
    s.add("No short options in base long-vol structure", both_empty(s.sell_calls, s.sell_puts), W_SUPPORT);
}

void record_calendar(FitStage& s, bool calls)
{
    const auto [long_leg, short_leg] = s.pick_long_short(calls ? "CALL" : "PUT");
    const LegList& longs = calls ? s.buy_calls : s.buy_puts;
    const LegList& shorts = calls ? s.sell_calls : s.sell_puts;
    s.target_strike_for_thesis = strike_of(short_leg);
    const std::optional<double> long_strike = strike_of(long_leg);
    const std::optional<double> short_strike = strike_of(short_leg);
    // Listed strikes may not line up exactly across expirations, so up to 1.0 apart still counts:
    // 100 and 101 pass, 100 and 102 fail.
    const bool strike_close = long_strike && short_strike && std::fabs(*long_strike - *short_strike) <= 1.0;
    const std::optional<std::int64_t> gap_days =
        long_leg && short_leg ? exp_gap_days(*long_leg, *short_leg) : std::nullopt;

    s.add(calls ? "Has long call and short call" : "Has long put and short put", !longs.empty() && !shorts.empty(),
          W_CORE);
    s.add("Long expiration is later than short expiration",
          long_leg && short_leg && expires_after(*long_leg, *short_leg), W_CORE);
    s.add(calls ? "Long/short call strikes are in same zone" : "Long/short put strikes are in same zone", strike_close,
          W_SUPPORT);
    // An unknown gap fails just as a short one does; 6 days fail and 7 pass.
    s.add("Expiry gap is meaningful (>=7 days)", gap_days && *gap_days >= 7, W_SUPPORT);
    s.add(calls ? "Call quantities are balanced" : "Put quantities are balanced", qty_sum(longs) == qty_sum(shorts),
          W_SOFT);
}

void record_diagonal(FitStage& s)
{
    const auto [long_call, short_call] = s.pick_long_short("CALL");
    const auto [long_put, short_put] = s.pick_long_short("PUT");
    // A side counts as complete only with both its legs, so a long call without a short call hands
    // the choice to the puts.
    const bool use_call = long_call && short_call;
    const bool use_put = long_put && short_put;
    // The call side wins when both are complete; otherwise the put side's legs, possibly none.
    const FitLeg* long_leg = use_call ? long_call : long_put;
    const FitLeg* short_leg = use_call ? short_call : short_put;
    const std::optional<double> long_strike = strike_of(long_leg);
    const std::optional<double> short_strike = strike_of(short_leg);
    s.target_strike_for_thesis = short_strike;

    s.add("Has long/short legs on one side (calls or puts)", use_call || use_put, W_CORE);
    s.add("Long expiration is later than short expiration",
          long_leg && short_leg && expires_after(*long_leg, *short_leg), W_CORE);
    // Overlaps the calendar's tolerance on purpose-neutral ground: strikes 100 and 100.5 pass both
    // this test and the calendar's 1.0 limit.
    s.add("Long and short strikes are intentionally different",
          long_strike && short_strike && std::fabs(*long_strike - *short_strike) >= 0.25, W_SUPPORT);
    // Compares the two picked legs, not the totals per side as the calendar does.
    s.add("Long/short quantities are balanced", long_leg && short_leg && qty(*long_leg) == qty(*short_leg), W_SUPPORT);
}

void record_ratio(FitStage& s)
{
    // Keeps distinct quantities whatever the side or right of the leg: 1 and 2 leave two entries
    // and pass as unequal, 1 and 1 leave one and fail.
    std::set<std::int64_t> qtys;
    for (const FitLeg* leg : s.option_legs) {
        qtys.insert(qty(*leg));
    }
    s.add("Has at least two option legs", s.option_legs.size() >= 2, W_CORE);
    s.add("Unequal leg quantities exist", qtys.size() >= 2, W_CORE);
    record_own_checks(s);
    // Without option legs this check is left out rather than recorded as failed.
    if (!s.option_legs.empty()) {
        s.add("Option expirations are mostly aligned", all_same_exp(s.option_legs), W_SOFT);
    }
}

void record_synthetic(FitStage& s)
{
    const FitLeg* c = nullptr;
    const FitLeg* p = nullptr;
    for (const FitLeg* leg : s.option_legs) {
        const QString r = right(*leg);
        // The first call and the first put in leg order form the pair, bought or sold alike. Later
        // legs are ignored here, so where an extra call stands in the list decides which one is
        // compared with the put.
        if (r == "CALL" && !c) {
            c = leg;
        } else if (r == "PUT" && !p) {
            p = leg;
        }
    }
    bool pair_same_exp = false;
    bool pair_same_strike = false;
    if (c && p) {
        pair_same_exp = dates_equal(*c, *p);
        const std::optional<double> kc = strike(*c);
        const std::optional<double> kp = strike(*p);
        pair_same_strike = kc && kp && std::fabs(*kc - *kp) <= 0.5;
    }
    s.add("Contains both call and put components", c && p, W_CORE);
    s.add("Synthetic pair expirations align", pair_same_exp, W_SUPPORT);
    s.add("Synthetic pair strikes align", pair_same_strike, W_SUPPORT);
    record_own_checks(s);
}

}  // namespace

// Also passes with no options at all, since one empty side is enough. The call-only and put-only
// checks below need at least one leg on their own side.
void record_one_option_side(FitStage& s)
{
    s.add("Structure is primarily one option side (call-only or put-only)", !any_calls(s) || !any_puts(s), W_SUPPORT);
}

void record_call_side_only(FitStage& s)
{
    s.add("Structure is call-side only", any_calls(s) && !any_puts(s), W_SUPPORT);
}

void record_put_side_only(FitStage& s)
{
    s.add("Structure is put-side only", any_puts(s) && !any_calls(s), W_SUPPORT);
}

void record_extra_short_call(FitStage& s)
{
    s.add("Includes at least one additional short call", !s.sell_calls.empty(), W_SOFT);
}

void record_protective_put_component(FitStage& s)
{
    s.add("Includes protective put component", !s.buy_puts.empty(), W_SOFT);
}

void record_spread_template(FitStage& s, StructureTemplate kind)
{
    switch (kind) {
    case StructureTemplate::LongCall:
        record_long_single(s, true);
        break;
    case StructureTemplate::LongPut:
        record_long_single(s, false);
        break;
    case StructureTemplate::VerticalCall:
        record_vertical(s, true);
        break;
    case StructureTemplate::VerticalPut:
        record_vertical(s, false);
        break;
    case StructureTemplate::IronCondor:
        record_iron_condor(s);
        break;
    case StructureTemplate::IronButterfly:
        record_iron_butterfly(s);
        break;
    case StructureTemplate::LongStraddle:
        record_long_vol(s, true);
        break;
    case StructureTemplate::LongStrangle:
        record_long_vol(s, false);
        break;
    case StructureTemplate::CalendarCall:
        record_calendar(s, true);
        break;
    case StructureTemplate::CalendarPut:
        record_calendar(s, false);
        break;
    case StructureTemplate::Diagonal:
        record_diagonal(s);
        break;
    case StructureTemplate::RatioSpread:
        record_ratio(s);
        break;
    case StructureTemplate::Synthetic:
        record_synthetic(s);
        break;
    case StructureTemplate::StockOnly:
        s.add("Has stock shares", !s.stock_legs.empty(), W_CORE);
        // A constant pass: it adds support weight whatever the position holds, and the manual
        // templates do the same.
        s.add("Stock-only structure does not require option legs", true, W_SUPPORT);
        s.add("No option legs are currently open", s.option_legs.empty(), W_SOFT);
        break;
    case StructureTemplate::ManualOption:
        s.add("Has at least one option leg", !s.option_legs.empty(), W_CORE);
        s.add("Manual option structure allows flexible leg combinations", true, W_SUPPORT);
        break;
    case StructureTemplate::ManualTrade:
        s.add("Has at least one option or stock leg", !s.option_legs.empty() || !s.stock_legs.empty(), W_CORE);
        s.add("Manual trade structure allows flexible leg combinations", true, W_SUPPORT);
        break;
    // Everything comes from the row here; a row without own checks leaves the stage with none from
    // this call.
    case StructureTemplate::OwnChecks:
        record_own_checks(s);
        break;
    // Catches template kinds not named above. A position with stock but no options fails the core
    // check here yet passes the support one.
    default:
        s.add("Has at least one option leg", !s.option_legs.empty(), W_CORE);
        s.add("Leg directions form a coherent structure", !s.option_legs.empty() || !s.stock_legs.empty(), W_SUPPORT);
        break;
    }
}

}  // namespace strategies::detail
