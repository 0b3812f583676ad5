/*
 * Pins down how a scenario's stock and option lanes are computed, from the low-level rules up to
 * finished lanes. Chain rows are chosen by expiration, filtered by quote and strike guards,
 * scored, and sized by budget, share exposure and liquidity; the three option builders combine
 * these steps and return an empty optional when no candidate qualifies. Most expected values sit
 * exactly on a limit, so a small change to a threshold, rounding rule or tie-break shows up here.
 * The row() and request() helpers supply the inputs for the builder tests.
 */
#include "kestrava/scenarios/dual_path_chain_rows.h"
#include "kestrava/scenarios/dual_path_guards.h"
#include "kestrava/scenarios/dual_path_option_lanes.h"
#include "kestrava/scenarios/dual_path_sizing.h"
#include "kestrava/scenarios/dual_path_stock_lane.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrava;
using namespace kestrava::dual_path;

namespace {

// A chain row with a tight quote around `mid` (spread 2 % of mid).
Json row(const char* type, double strike, double mid, int dte = 30, const char* expiration = "2025-02-07")
{
    // The 2 % spread passes the quote guard, and with neither volume nor open interest the
    // liquidity cap is 12, so in the builder tests budget, target and strikes decide the outcome.
    // Types are "C" and "P", which expiration_rows matches against "CALL" and "PUT".
    return Json{{"type", type},      {"expiration", expiration}, {"dte", dte}, {"strike", strike},
                {"bid", mid * 0.99}, {"ask", mid * 1.01},        {"mid", mid}};
}

LaneRequest request(const char* direction, double budget, double spot, double target, std::vector<Json> rows,
                    int horizon = 30)
{
    // The default horizon of 30 equals row()'s default dte, so the score loses nothing for
    // distance in days unless a test sets another dte. The share exposure is left unset, which
    // leaves sizing to the budget.
    LaneRequest r;
    r.symbol = "AAPL";
    r.direction = direction;
    r.budget = budget;
    r.horizon_days = horizon;
    r.spot = spot;
    r.target_price = target;
    r.rows = std::move(rows);
    r.profile = conviction_profile_for("balanced");
    return r;
}

}  // namespace

TEST(DualPathStockLane, BuildsBothSides)
{
    const DualPathStockLaneRecord up = build_stock_lane("up", 5000, 250.0, 10, "pct");
    EXPECT_EQ(up.position_side, "long");
    EXPECT_EQ(up.label, "Long Stock");
    // 5000 / 250 gives 20 shares, and a 10 % move is 25.00 a share, hence a target of 275 and a
    // P/L of 500. The short side mirrors this: target 225 and the same 500 gain.
    EXPECT_EQ(up.share_quantity, 20.0);
    EXPECT_DOUBLE_EQ(*up.target_price, 275.0);
    EXPECT_EQ(up.target_move_value, 10.0);
    EXPECT_EQ(up.target_move_pct, 10.0);
    EXPECT_DOUBLE_EQ(*up.thesis_pnl, 500.0);
    EXPECT_EQ(up.current_pnl, 0.0);
    EXPECT_EQ(up.entry_price, 250.0);
    EXPECT_EQ(up.max_loss_text, "Maximum modeled loss is the full $5,000.00 if the stock goes to zero.");
    EXPECT_EQ(up.pros.size(), 3);

    // The trailing space and capital letter check that the direction is trimmed and case-folded
    // before the side is chosen.
    const DualPathStockLaneRecord down = build_stock_lane("Down ", 5000, 250.0, 10, "pct");
    EXPECT_EQ(down.position_side, "short");
    EXPECT_EQ(down.label, "Short Stock");
    EXPECT_DOUBLE_EQ(*down.target_price, 225.0);
    EXPECT_DOUBLE_EQ(*down.thesis_pnl, 500.0);
    EXPECT_EQ(down.max_loss_text, "Loss is theoretically unlimited if the stock squeezes higher.");

    // Share counts stay fractional: 3000 / 7 is not cut down to 428.
    EXPECT_NEAR(*build_stock_lane("up", 3000, 7.0, 5, "pct").share_quantity, 428.5714285714, 1e-9);
    const DualPathStockLaneRecord usd = build_stock_lane("up", 1000, 50.0, 5, "usd");
    EXPECT_DOUBLE_EQ(*usd.target_move_pct, 10.0);
    EXPECT_DOUBLE_EQ(*usd.target_price, 55.0);
    EXPECT_NEAR(*usd.thesis_pnl, 100.0, 1e-9);

    const DualPathStockLaneRecord no_spot = build_stock_lane("up", 1000, std::nullopt, 5, "pct");
    // The optionals are tested for presence, so a field holding 0.0 would fail here. Without a
    // spot nothing priced can be derived, but a move given in percent is still known; one given in
    // dollars cannot be turned into a percentage.
    EXPECT_FALSE(no_spot.share_quantity || no_spot.target_price || no_spot.thesis_pnl || no_spot.current_pnl ||
                 no_spot.entry_price);
    EXPECT_EQ(no_spot.target_move_pct, 5.0);
    EXPECT_FALSE(build_stock_lane("up", 1000, std::nullopt, 5, "usd").target_move_pct.has_value());
    EXPECT_FALSE(no_spot.summary.isEmpty());

    // A zero move means no target rather than a target at the spot: the target fields and thesis
    // P/L stay unset, while the position itself is still sized. A direction of "neutral" ends up
    // on the long side.
    const DualPathStockLaneRecord no_move = build_stock_lane("neutral", 1000, 50.0, 0, "pct");
    EXPECT_EQ(no_move.position_side, "long");
    EXPECT_FALSE(no_move.target_price || no_move.target_move_value || no_move.target_move_pct || no_move.thesis_pnl);
    EXPECT_EQ(no_move.share_quantity, 20.0);
    EXPECT_EQ(no_move.current_pnl, 0.0);
}

TEST(DualPathStockLane, StrategyKeyAndPriority)
{
    EXPECT_EQ(strategy_key_for("down", conviction_profile_for("conservative")), "bear_call_spread");
    EXPECT_EQ(strategy_key_for("up", conviction_profile_for("balanced")), "vertical_call");
    EXPECT_EQ(strategy_key_for("down", conviction_profile_for("aggressive")), "long_put");
    DualPathConvictionProfile odd = conviction_profile_for("balanced");
    // An unknown strategy mode falls back to the debit vertical, and an empty direction picks the
    // call version.
    odd.strategy_mode = "mystery";
    EXPECT_EQ(strategy_key_for("", odd), "vertical_call");
    EXPECT_EQ(strategy_key_for("down", odd), "vertical_put");

    // For the balanced profile 10.0 is the first value that switches to "upside". The conservative
    // profile stays on "probability" even at 25, and the aggressive one needs no value to pick
    // "upside".
    EXPECT_EQ(score_priority_for(conviction_profile_for("balanced"), 9.99), "lower_cost");
    EXPECT_EQ(score_priority_for(conviction_profile_for("balanced"), 10.0), "upside");
    EXPECT_EQ(score_priority_for(conviction_profile_for("conservative"), 25.0), "probability");
    EXPECT_EQ(score_priority_for(conviction_profile_for("aggressive"), std::nullopt), "upside");
}

TEST(DualPathGuards, SizesFromSpotAndTarget)
{
    struct Case {
        std::optional<double> spot, target;
        double width, tolerance;
    };
    // Each row lists spot, target, widest spread and strike tolerance. A move of 4 on a 100 spot
    // allows a width of 6, but with spot 20 the width stops at 1.4, which is 7 % of the spot. At
    // spot 10 that share would be 0.7, yet the width does not drop below 1.0. With no spot the
    // move counts as 0 and the results are 1.0 and 0.5.
    const Case cases[] = {
        {100.0, 102.0, 3.0, 1.0}, {100.0, 104.0, 6.0, 2.0},        {20.0, 21.0, 1.4, 0.5},
        {10.0, 10.2, 1.0, 0.5},   {std::nullopt, 110.0, 1.0, 0.5}, {0.0, 5.0, 5.0, 2.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(max_vertical_width(c.spot, c.target), c.width, 1e-12);
        EXPECT_NEAR(target_strike_tolerance(c.spot, c.target), c.tolerance, 1e-12);
    }
    EXPECT_EQ(target_move_abs(100.0, 95.0), 5.0);
    EXPECT_EQ(target_move_abs(std::nullopt, 95.0), 0.0);
    // The EXPECT_NEAR below would also accept a result a hair under 7. Such a rounding error would
    // reject the 100/107 spread in the next test, so this line demands at least 7 exactly.
    EXPECT_GE(max_vertical_width(100.0, 110.0), 7.0);  // a 7.00-wide vertical passes
    EXPECT_NEAR(max_vertical_width(100.0, 110.0), 7.0, 1e-12);
    EXPECT_NEAR(target_strike_tolerance(100.0, 110.0), 3.0, 1e-12);
}

TEST(DualPathGuards, QuotesAndStrikeBands)
{
    // The spread is measured against mid: (23.5 - 16.5) / 20 is exactly 35 % and still passes.
    // One-sided and crossed quotes are let through, because the limit only turns away a spread
    // that is too wide.
    EXPECT_TRUE(quote_quality_ok(Json{{"bid", 16.5}, {"ask", 23.5}, {"mid", 20.0}}));       // 35.0 %
    EXPECT_FALSE(quote_quality_ok(Json{{"bid", 16.499}, {"ask", 23.501}, {"mid", 20.0}}));  // 35.01 %
    EXPECT_TRUE(quote_quality_ok(Json{{"bid", 1.0}}));
    EXPECT_TRUE(quote_quality_ok(Json{{"bid", 1.2}, {"ask", 1.0}}));

    const auto strike_row = [](double strike) { return Json{{"strike", strike}, {"bid", 1.0}, {"ask", 1.02}}; };
    struct Case {
        const char* direction;
        std::optional<double> spot;
        double target, strike;
        bool ok;
    };
    // With spot 100 and target 110 the tolerance is 3, so strikes from 97 to 113 pass, both ends
    // included; a bearish case runs from 87 to 103. Without a spot there is no lower limit and the
    // tolerance is 0.5, hence 110.5. With spot 0 it is 55, half of the 110 move, which lets 165
    // in. An unknown direction is handled as bullish.
    const Case cases[] = {
        {"up", 100.0, 110.0, 97.0, true},           {"up", 100.0, 110.0, 113.0, true},
        {"up", 100.0, 110.0, 96.99, false},         {"up", 100.0, 110.0, 113.01, false},
        {" DOWN ", 100.0, 90.0, 87.0, true},        {"down", 100.0, 90.0, 103.0, true},
        {"down", 100.0, 90.0, 86.99, false},        {"sideways", 100.0, 110.0, 97.0, true},
        {"up", std::nullopt, 110.0, 10.0, true},    {"up", std::nullopt, 110.0, 110.5, true},
        {"up", std::nullopt, 110.0, 110.51, false}, {"up", 0.0, 110.0, 165.0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(single_leg_sane(c.direction, strike_row(c.strike), c.spot, c.target), c.ok)
            << c.direction << " " << c.strike;
    }
    EXPECT_FALSE(single_leg_sane("up", strike_row(100.0), 100.0, std::nullopt));

    const Json tight = Json{{"bid", 1.0}, {"ask", 1.02}};
    const auto debit = [&](bool bearish, double long_strike, double short_strike, std::optional<double> target) {
        return debit_spread_sane({bearish, long_strike, short_strike, 100.0, target, &tight, &tight});
    };
    EXPECT_TRUE(debit(false, 100, 105, 110.0));
    // 95/105 is 10 wide against a limit of 7. The next pair is only 4 wide but fails because 104,
    // the bought strike, lies more than 3 above the spot.
    EXPECT_FALSE(debit(false, 95, 105, 110.0));
    EXPECT_FALSE(debit(false, 104, 108, 110.0));
    EXPECT_FALSE(debit(false, 100, 105, std::nullopt));
    EXPECT_TRUE(debit(false, 100, 107, 110.0));  // exactly the 7 % width

    // The arguments run short strike first, the reverse of the debit lambda, while the struct
    // takes the long strike first in both. Swapping them would turn the spread around.
    const auto credit = [&](bool bearish, double short_strike, double long_strike, std::optional<double> spot,
                            double target) {
        return credit_spread_sane({bearish, long_strike, short_strike, spot, target, &tight, &tight});
    };
    EXPECT_TRUE(credit(false, 100, 95, 100.0, 110.0));
    // The sold strike may pass the spot by no more than the tolerance of 3: 104 is too high for a
    // bullish credit spread and 96 too low for a bearish one. Unlike the single-leg check, a
    // credit spread cannot pass without a spot.
    EXPECT_FALSE(credit(false, 104, 99, 100.0, 110.0));
    EXPECT_TRUE(credit(true, 100, 105, 100.0, 90.0));
    EXPECT_FALSE(credit(true, 96, 101, 100.0, 90.0));
    EXPECT_FALSE(credit(false, 100, 95, std::nullopt, 110.0));
}

TEST(DualPathSizing, LiquidityAndContracts)
{
    struct Cap {
        Json row;
        int cap;
    };
    // With both figures present the tighter one counts: volume 45 allows 4. A row without data, or
    // with a negative volume, gets the full 12. A zero openInterest gives way to open_interest,
    // but a positive one wins even when the other is larger.
    const Cap caps[] = {
        {Json::object(), 12},
        {Json{{"volume", 5}}, 1},
        {Json{{"volume", 45}, {"openInterest", 300}}, 4},
        {Json{{"volume", 500}, {"openInterest", 5000}}, 12},
        {Json{{"openInterest", 130}}, 2},
        {Json{{"openInterest", 0}, {"open_interest", 80}}, 1},
        {Json{{"openInterest", 80}, {"open_interest", 500}}, 1},
        {Json{{"volume", -40}}, 12},
    };
    for (const Cap& c : caps) {
        EXPECT_EQ(row_liquidity_cap(c.row), c.cap) << c.row.dump();
    }
    struct Count {
        SizingInput input;
        int contracts;
    };
    // Inputs are budget, risk per contract, wanted share exposure, exposure per contract and
    // liquidity cap. In the first case the budget would pay for 4 contracts, but 100 / 50 shares
    // asks for 2, and the smaller count wins. Halves round to the even number, so 2.5 gives 2 and
    // 3.5 gives 4. An absent or zero wanted exposure drops that limit, while an absent cap counts
    // as the tightest one. The result is at least 1, even where the budget of 100 does not cover a
    // risk of 250.
    const Count counts[] = {
        {{1000, 250, 100.0, 50.0, 12}, 2},
        {{1000, 100, 100.0, 40.0, 12}, 2},   // 2.5 rounds to 2
        {{10000, 100, 100.0, 5.0, 12}, 10},  // contract exposure raised to 10 shares
        {{1000, 100, std::nullopt, 50.0, 12}, 10},
        {{1000, 100, 0.0, 50.0, 12}, 10},
        {{50, 0.5, std::nullopt, std::nullopt, 12}, 12},
        {{100, 250, std::nullopt, std::nullopt, 12}, 1},
        {{1000, 10, std::nullopt, std::nullopt, 0}, 1},
        {{1000, 10, std::nullopt, std::nullopt, std::nullopt}, 1},
        {{1e9, 1, std::nullopt, std::nullopt, 12}, 12},
        {{1000, 100, 350.0, 100.0, 12}, 4},  // 3.5 rounds to 4
    };
    for (const Count& c : counts) {
        EXPECT_EQ(recommended_contracts(c.input), c.contracts) << c.input.budget << " " << c.input.risk_per_contract;
    }
    // A delta sent as text is parsed as a number; an absent one stays empty instead of becoming 0.
    EXPECT_EQ(row_delta(Json{{"delta", "0.55"}}), 0.55);
    EXPECT_FALSE(row_delta(Json::object()).has_value());
}

TEST(DualPathChainRows, ExpirationChoice)
{
    // The chain is loaded 45 days past the horizon, up to 400: 354 gives 399 and 355 reaches the
    // cap. Zero gives 46, one more than a negative horizon.
    EXPECT_EQ(chain_days_ahead(14), 59);
    EXPECT_EQ(chain_days_ahead(0), 46);
    EXPECT_EQ(chain_days_ahead(354), 399);
    EXPECT_EQ(chain_days_ahead(355), 400);
    EXPECT_EQ(chain_days_ahead(500), 400);
    EXPECT_EQ(chain_days_ahead(-100), 45);

    const auto dtes = [](const std::vector<Json>& rows) {
        std::vector<int> out;
        for (const Json& r : rows) {
            out.push_back(r["dte"].get<int>());
        }
        return out;
    };
    const auto chain = [](std::vector<int> days) {
        std::vector<Json> rows;
        for (int d : days) {
            rows.push_back(row("C", 100.0, 2.0, d, "2025-03-01"));
            rows.push_back(row("C", 105.0, 1.0, d, "2025-03-01"));
        }
        return rows;
    };
    // For a horizon of 14, dte 17 is chosen alone and 24 is left out, while 14 and 21 are both
    // kept, sorted by dte. If nothing falls that close, the later expirations are returned,
    // nearest first. If every expiration is before the horizon, as with 60, they come latest
    // first.
    EXPECT_EQ(dtes(expiration_rows(chain({3, 10, 17, 24, 45}), "CALL", 14)), (std::vector<int>{17, 17}));
    EXPECT_EQ(dtes(expiration_rows(chain({21, 14}), "CALL", 14)), (std::vector<int>{14, 14, 21, 21}));
    EXPECT_EQ(dtes(expiration_rows(chain({3, 10, 24, 45}), "CALL", 14)), (std::vector<int>{24, 24, 45, 45}));
    EXPECT_EQ(dtes(expiration_rows(chain({3, 10, 24, 45}), "CALL", 60)),
              (std::vector<int>{45, 45, 24, 24, 10, 10, 3, 3}));
    const std::vector<Json> in_order = expiration_rows(chain({17}), "CALL", 14);
    EXPECT_EQ(in_order[0]["strike"], 100.0);  // one expiration keeps its input order

    // Each row breaks one requirement: a dte above zero, a price, a non-blank expiration, the
    // requested type, and a strike. The type argument is case-sensitive, so "call" finds nothing.
    std::vector<Json> unusable = {row("C", 100.0, 2.0, 0),
                                  Json{{"type", "C"}, {"dte", 20}, {"strike", 100.0}, {"expiration", "x"}},
                                  row("C", 100.0, 2.0, 20, " "), row("P", 100.0, 2.0, 20),
                                  Json{{"type", "C"}, {"dte", 20}, {"mid", 1.0}, {"expiration", "x"}}};
    EXPECT_TRUE(expiration_rows(unusable, "CALL", 14).empty());
    EXPECT_TRUE(expiration_rows(chain({20}), "call", 14).empty());
}

TEST(DualPathChainRows, GivenAndLoadedRows)
{
    ScenarioBuildServices services;
    int loads = 0;
    int asked_days = 0;
    services.load_chain = [&](const QString&, int days, const BuildControl&) {
        ++loads;
        asked_days = days;
        LoadedChain chain;
        chain.rows = {row("C", 100.0, 2.0), Json{{"type", "C"}, {"strike", 90.0}, {"_spot", 55.5}}, Json("junk")};
        chain.underlying_price = 101.25;
        return chain;
    };
    // Pruning passes rows through unchanged, so the counts below reflect only the removal of
    // entries that are not objects.
    services.prune_rows = [](const std::vector<Json>& rows) { return rows; };

    const std::vector<Json> given = {Json{{"strike", 1.0}, {"_spot", 101.5}}, Json("text"),
                                     Json{{"strike", 2.0}, {"_spot", 9.0}}};
    ContractRows from_given = option_contract_rows("AAPL", 14, given, services, {});
    ASSERT_EQ(from_given.rows.size(), 2u);
    // The spot is read from the first row only, so 9.0 is ignored here and 3.0 is not picked up in
    // the check below.
    EXPECT_EQ(from_given.spot, 101.5);
    from_given.rows[0]["strike"] = 7.0;
    EXPECT_EQ(given[0]["strike"], 1.0);
    EXPECT_FALSE(
        option_contract_rows("AAPL", 14, std::vector<Json>{Json{{"strike", 1.0}}, Json{{"_spot", 3.0}}}, services, {})
            .spot);
    // An empty list still counts as given rows and returns empty; only std::nullopt triggers a
    // load.
    EXPECT_TRUE(option_contract_rows("AAPL", 14, std::vector<Json>{}, services, {}).rows.empty());
    EXPECT_EQ(loads, 0);

    const ContractRows loaded = option_contract_rows("AAPL", 14, std::nullopt, services, {});
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(asked_days, 59);
    ASSERT_EQ(loaded.rows.size(), 2u);
    EXPECT_EQ(loaded.spot, 101.25);
    EXPECT_EQ(loaded.rows[0]["_spot"], 101.25);
    EXPECT_EQ(loaded.rows[1]["_spot"], 55.5);  // a row's own spot stays

    // The stop flag is checked before the chain is requested, so the load count stays at 1.
    std::atomic<bool> cancel{true};
    EXPECT_THROW(option_contract_rows("AAPL", 14, std::nullopt, services, BuildControl(&cancel, std::nullopt)),
                 ScenarioBuildStopped);
    EXPECT_EQ(loads, 1);
}

TEST(DualPathOptionLanes, LongOptionWorkedExample)
{
    Json call_105 = row("C", 105.0, 2.0);
    Json call_100 = row("C", 100.0, 4.0);
    call_100["delta"] = 0.55;
    LaneRequest r = request("up", 1000, 100.0, 110.0, {call_105, call_100});
    // The delta of 0.55 makes one contract worth about 55 shares, far above the wanted 10, so the
    // count falls to the minimum of 1 although the budget would pay for 2.
    r.target_share_exposure = 10.0;
    // The score is target P/L as a percentage of risk, less half a point per day from the horizon.
    // At target 110 the 105 call earns 300 on 200 and the 100 call 600 on 400, so both score 150
    // and the tie-break decides. The 105 row comes first in the input, so input order cannot be
    // what picks the 100 strike.
    EXPECT_DOUBLE_EQ(long_option_score(300.0, 200.0, 0.0), 150.0);
    EXPECT_DOUBLE_EQ(long_option_score(600.0, 400.0, 0.0), 150.0);
    EXPECT_DOUBLE_EQ(long_option_score(300.0, 200.0, 10.0), 145.0);

    const std::optional<DualPathOptionLaneRecord> lane = build_long_option_lane(r);
    ASSERT_TRUE(lane.has_value());
    EXPECT_EQ(lane->strategy_key, "long_call");
    EXPECT_EQ(lane->legs.size(), 1u);
    EXPECT_EQ(lane->legs[0].strike, 100.0);  // the tie goes to the lower strike
    EXPECT_EQ(lane->legs[0].side, "buy");
    EXPECT_EQ(lane->legs[0].right, "call");
    EXPECT_EQ(lane->contracts, 1);
    EXPECT_EQ(lane->max_risk, 400.0);
    EXPECT_EQ(lane->target_pnl, 600.0);
    EXPECT_EQ(lane->entry_net_price, 4.0);
    EXPECT_EQ(lane->summary, "Buy 1 Long Call contract near the thesis window for maximum convexity.");
    EXPECT_EQ(lane->max_risk_text, "Maximum loss is the premium paid: $400.00.");
    ASSERT_EQ(lane->reasons.size(), 2);
    EXPECT_EQ(lane->reasons[0], conviction_profile_for("balanced").copy);
    EXPECT_TRUE(lane->reasons[1].startsWith("Sized to 1 contract so"));

    // A contract costing exactly the budget qualifies; a cent more does not.
    EXPECT_TRUE(build_long_option_lane(request("up", 400, 100.0, 110.0, {row("C", 100.0, 4.0)})).has_value());
    EXPECT_FALSE(build_long_option_lane(request("up", 399.99, 100.0, 110.0, {row("C", 100.0, 4.0)})).has_value());
    // No target, or a premium that the target does not pay back: nothing.
    EXPECT_FALSE(build_long_option_lane(request("up", 1000, 100.0, 110.0, {row("C", 108.0, 2.5)})).has_value());
    LaneRequest no_target = r;
    no_target.target_price.reset();
    EXPECT_FALSE(build_long_option_lane(no_target).has_value());

    // Two puts at 12.50.
    Json put = row("P", 100.0, 12.5);
    const std::optional<DualPathOptionLaneRecord> puts =
        build_long_option_lane(request(" Down ", 2500, 100.0, 70.0, {put}));
    ASSERT_TRUE(puts.has_value());
    EXPECT_EQ(puts->contracts, 2);
    EXPECT_EQ(puts->max_risk, 2500.0);
    EXPECT_EQ(puts->max_risk_text, "Maximum loss is the premium paid: $2,500.00.");
    EXPECT_EQ(puts->summary, "Buy 2 Long Put contracts near the thesis window for maximum convexity.");
}

TEST(DualPathOptionLanes, DebitVerticalWorkedNumbers)
{
    // At 106 the 100/110 spread is worth 6, less the 3 paid, times 100. At 120 its value stops at
    // the width of 10. A lowercase "call" is valued like a put, so both legs expire worthless and
    // the whole debit is lost.
    EXPECT_DOUBLE_EQ(vertical_target_pnl("CALL", 100, 110, 3.0, 106), 300.0);
    EXPECT_DOUBLE_EQ(vertical_target_pnl("CALL", 100, 110, 3.0, 120), 700.0);
    EXPECT_DOUBLE_EQ(vertical_target_pnl("call", 100, 110, 3.0, 120), -300.0);
    // A 100 % return loses 0.3 because the short strike is 1 point from the target; five days away
    // from the horizon cost another 2 points.
    EXPECT_NEAR(debit_spread_score(250.0, 250.0, 0.0, 105.0, 106.0), 99.7, 1e-12);
    EXPECT_NEAR(debit_spread_score(250.0, 250.0, 5.0, 105.0, 106.0), 97.7, 1e-12);

    // The debit is 3.0 - 1.5, or 150 per spread, so 450 buys 3. The target of 106 lies beyond the
    // sold 105 strike, so the target P/L equals the maximum: (5 - 1.5) * 100 * 3 = 1,050. The
    // bought leg is listed first whatever the row order.
    const std::optional<DualPathOptionLaneRecord> lane =
        build_debit_spread_lane(request("up", 450, 100.0, 106.0, {row("C", 105.0, 1.5), row("C", 100.0, 3.0)}));
    ASSERT_TRUE(lane.has_value());
    EXPECT_EQ(lane->label, "Bull Call Spread");
    EXPECT_EQ(lane->contracts, 3);
    EXPECT_EQ(lane->entry_net_price, 1.5);
    EXPECT_EQ(lane->max_risk, 450.0);
    EXPECT_EQ(lane->max_risk_text, "Maximum loss is the total debit paid: $450.00.");
    EXPECT_EQ(lane->max_profit_text,
              "Maximum profit is capped near $1,050.00 if the spread finishes fully in the money.");
    EXPECT_EQ(lane->target_pnl, 1050.0);
    ASSERT_EQ(lane->legs.size(), 2u);
    EXPECT_EQ(lane->legs[0].side, "buy");
    EXPECT_EQ(lane->legs[0].strike, 100.0);
    EXPECT_EQ(lane->legs[1].side, "sell");
    EXPECT_TRUE(lane->reasons.last().startsWith("Sized to 3 spreads to stay closer"));

    const std::optional<DualPathOptionLaneRecord> bear =
        build_debit_spread_lane(request("DOWN", 1000, 100.0, 94.0, {row("P", 95.0, 1.5), row("P", 100.0, 3.5)}));
    ASSERT_TRUE(bear.has_value());
    EXPECT_EQ(bear->strategy_key, "vertical_put");
    EXPECT_EQ(bear->legs[0].strike, 100.0);
    EXPECT_EQ(bear->legs[0].right, "put");

    // A single row, equal strikes, or a sold leg as dear as the bought one: nothing.
    EXPECT_FALSE(build_debit_spread_lane(request("up", 1000, 100.0, 106.0, {row("C", 100.0, 3.0)})));
    EXPECT_FALSE(
        build_debit_spread_lane(request("up", 1000, 100.0, 106.0, {row("C", 100.0, 3.0), row("C", 100.0, 2.0)})));
    EXPECT_FALSE(
        build_debit_spread_lane(request("up", 1000, 100.0, 106.0, {row("C", 100.0, 1.0), row("C", 105.0, 1.5)})));
}

TEST(DualPathOptionLanes, CreditVerticalWorkedExample)
{
    EXPECT_NEAR(credit_spread_score(1.0, 400.0, 5.0, 2.0), 26.7, 1e-12);
    // Selling the 95 put at 1.6 and buying the 90 put at 0.6 collects 1.0 on a width of 5, so each
    // spread risks 400 and 1200 covers 3. The balanced profile would select a debit vertical, but
    // the builder does not check that. Net prices are negative for money received.
    LaneRequest r = request("up", 1200, 100.0, 105.0, {row("P", 95.0, 1.6, 28), row("P", 90.0, 0.6, 28)});
    const std::optional<DualPathOptionLaneRecord> lane = build_credit_spread_lane(r);
    ASSERT_TRUE(lane.has_value());
    EXPECT_EQ(lane->label, "Bull Put Spread");
    EXPECT_EQ(lane->entry_type, "credit");
    EXPECT_EQ(lane->contracts, 3);
    EXPECT_NEAR(*lane->entry_net_price, -1.0, 1e-9);
    EXPECT_NEAR(*lane->current_net_price, -1.0, 1e-9);
    EXPECT_EQ(lane->max_risk, 1200.0);
    EXPECT_EQ(lane->target_pnl, 300.0);
    EXPECT_EQ(lane->max_profit_text, "Maximum profit is the collected credit, about $300.00.");
    EXPECT_EQ(lane->max_risk_text, "Maximum loss is capped near $1,200.00.");
    ASSERT_EQ(lane->legs.size(), 2u);
    EXPECT_EQ(lane->legs[0].side, "sell");
    EXPECT_EQ(lane->legs[0].strike, 95.0);
    EXPECT_EQ(lane->expiration, "2025-02-07");

    LaneRequest no_spot = r;
    no_spot.spot.reset();
    EXPECT_FALSE(build_credit_spread_lane(no_spot).has_value());
    // One cent over the budget, or a target at the short strike: nothing.
    EXPECT_FALSE(build_credit_spread_lane(request("up", 399.99, 100.0, 105.0, r.rows)).has_value());
    EXPECT_TRUE(build_credit_spread_lane(request("up", 400, 100.0, 105.0, r.rows)).has_value());
    // This spread collects 0.8 on a width of 2 and risks 120, well within the budget, so only the
    // target decides: it must lie strictly above the sold strike of 101, and 101.01 is enough.
    const std::vector<Json> near = {row("P", 101.0, 1.2), row("P", 99.0, 0.4)};
    EXPECT_FALSE(build_credit_spread_lane(request("up", 1200, 100.0, 101.0, near)).has_value());
    EXPECT_TRUE(build_credit_spread_lane(request("up", 1200, 100.0, 101.01, near)).has_value());
}
