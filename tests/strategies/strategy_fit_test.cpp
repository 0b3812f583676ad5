/*
 * Exercises compute_strategy_fit, which runs weighted pass or fail checks on a strategy key, its
 * legs and optional market inputs, and condenses them into scores, a grade and texts. With two or
 * more market checks the score starts from 0.58 x structure + 0.42 x market, otherwise from 0.9 x
 * structure with a cap of 84; heavy checks that fail cost extra points. Small helpers build the
 * legs and pick checks out of the result by their exact label, numbers included.
 */
#include "strategies/strategy_fit.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace strategies;

namespace {

const QDate EXP(2025, 6, 20);

FitLeg opt(const char* side, const char* right, double strike, QDate exp = EXP, int qty = 1)
{
    FitLeg leg = FitLeg::option(side, right, strike, exp, qty);
    // Set on each leg because one structure check asks whether the legs share a single underlying.
    leg.attributes["underlying_symbol"] = "XYZ";
    return leg;
}

FitLeg shares(int qty, const char* side = "BUY")
{
    FitLeg leg = FitLeg::stock(side, qty);
    // Lower case with a trailing space, yet it has to count as the same underlying as "XYZ": the
    // protective put scores of 85 and 95 leave no room for a failed symbol check.
    leg.attributes["underlying_symbol"] = "xyz ";
    return leg;
}

// Returns a pointer into r.checks, usable only while the result lives; on a temporary it must be
// read within the same expression. Gives null when no label matches.
const StrategyFitCheck* find(const StrategyFitResult& r, const QString& label)
{
    for (const StrategyFitCheck& check : r.checks) {
        if (check.label == label) {
            return &check;
        }
    }
    return nullptr;
}

int count_market(const StrategyFitResult& r)
{
    int n = 0;
    for (const StrategyFitCheck& check : r.checks) {
        n += check.is_market() ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(StrategyFit, WorkedExampleBlendsStructureAndMarket)
{
    const StrategyFitResult r = compute_strategy_fit(
        "long_call", {opt("BUY", "CALL", 105)},
        {.spot = 100,
         .dte = 45,
         .market_context = {{"ma_regime", "bullish"}, {"move_30d_pct", 2.0}, {"move_90d_pct", -3.0}}});
    EXPECT_EQ(r.structure_score, 100);
    // DTE window 1, trend 2, 30D move 2 and strike distance 1 pass, together 6 of 9, or 66.7. The
    // 90D move (1) and the pace (2) fail.
    EXPECT_EQ(r.market_score, 67);
    EXPECT_EQ(r.score, 82);  // 86.14 -> 86, less 4 for the failed weight-2 market check
    EXPECT_EQ(r.grade, "B");
    EXPECT_EQ(r.summary, "Structure mostly fits, but has a few meaningful mismatches.");
    EXPECT_DOUBLE_EQ(r.overall_score_10, 8.2);
    EXPECT_DOUBLE_EQ(r.structure_score_10, 10.0);
    EXPECT_EQ(r.market_score_10, 6.7);
    ASSERT_EQ(r.missing.size(), 2);
    EXPECT_EQ(r.missing[0], "Required move (5.0%) looks aggressive for DTE vs recent pace (~2.4%)");
    EXPECT_EQ(r.missing[1], "90D move works against bullish thesis");
    // The lookup needs the check's own label; matched and missing hold the display wording, such
    // as "DTE fits the typical strategy window".
    EXPECT_TRUE(find(r, "DTE is in typical strategy window (7-120 days)")->ok);
    EXPECT_EQ(count_market(r), 6);
    // Structure weighs 17 and passes in full; the market part adds 9, of which 6 pass, so 23 of
    // 26.
    EXPECT_EQ(r.weighted_total, 8 + 9 + 9);
    EXPECT_EQ(r.weighted_pass, 8 + 9 + 6);
    EXPECT_EQ(r.note, "Fit score blends structure quality with market alignment (trend, recent moves, volatility "
                      "proxy, strike distance, and DTE feasibility). It is not win probability or expected return.");
    // Heaviest first, then by label: the weight-3 sanity and template checks lead.
    EXPECT_EQ(r.matched.front(), "Has at least one leg");
}

TEST(StrategyFit, WithoutMarketDataTheScoreIsCappedAt84)
{
    const StrategyFitResult r = compute_strategy_fit("long_call", {opt("BUY", "CALL", 105)});
    EXPECT_EQ(r.structure_score, 100);
    // Tests that the optional is empty; a market score of 0 would fail here.
    EXPECT_FALSE(r.market_score);
    EXPECT_FALSE(r.market_score_10);
    EXPECT_EQ(r.score, 84);
    EXPECT_EQ(r.grade, "B");
    EXPECT_EQ(r.summary, "Structure mostly fits, but has a few meaningful mismatches.");
    EXPECT_DOUBLE_EQ(r.overall_score_10, 8.4);
    EXPECT_DOUBLE_EQ(r.structure_score_10, 10.0);
    EXPECT_EQ(r.note, "Fit score measures strategy-structure alignment, not win probability. Market-alignment inputs "
                      "(trend/moves/volatility) were limited in this payload.");
    EXPECT_EQ(count_market(r), 0);
}

TEST(StrategyFit, TwoPassingMarketChecksGiveFullMarks)
{
    // Spot and DTE give the strike distance and window checks. No pace check is recorded, as no
    // recent moves are known. 58 + 42 = 100, and the cap of 84 does not apply.
    const StrategyFitResult r = compute_strategy_fit("long_call", {opt("BUY", "CALL", 105)}, {.spot = 100, .dte = 45});
    EXPECT_EQ(count_market(r), 2);
    EXPECT_EQ(r.market_score, 100);
    EXPECT_EQ(r.score, 100);
    EXPECT_EQ(r.grade, "A");
    EXPECT_EQ(r.summary, "Structure closely matches the intended strategy shape.");

    // One market check alone is never scored, though it is listed.
    const StrategyFitResult one = compute_strategy_fit("long_call", {opt("BUY", "CALL", 105)}, {.dte = 45});
    EXPECT_EQ(count_market(one), 1);
    EXPECT_FALSE(one.market_score);
    EXPECT_EQ(one.score, 84);
    EXPECT_TRUE(one.matched.contains("DTE fits the typical strategy window (7-120 days)"));
}

TEST(StrategyFit, StructureOnlyScoresRoundHalvesToEven)
{
    // Protective put: 20 structure weight with 3 failing (a short call and a floor above 110% of spot).
    const StrategyFitResult r85 = compute_strategy_fit(
        "protective_put", {shares(100), opt("BUY", "PUT", 111), opt("SELL", "CALL", 120)}, {.spot = 100});
    // 17 of 20 weight passes. The tie at 76.5 then goes to the even 76, where rounding half up
    // would give 77.
    EXPECT_EQ(r85.structure_score, 85);
    EXPECT_FALSE(r85.market_score);
    EXPECT_EQ(r85.score, 76);  // 0.9 x 85 = 76.5
    EXPECT_EQ(r85.grade, "C");
    EXPECT_EQ(r85.summary, "Structure mostly fits, but has a few meaningful mismatches.");

    // Without the short call just the weight-1 floor check fails, so 19 of 20 pass.
    const StrategyFitResult r95 =
        compute_strategy_fit("protective_put", {shares(100), opt("BUY", "PUT", 111)}, {.spot = 100});
    EXPECT_EQ(r95.structure_score, 95);
    EXPECT_EQ(r95.score, 84);  // 85.5 -> 86, capped
}

TEST(StrategyFit, PenaltiesAndCaps)
{
    // No legs: the weight-3 sanity check fails, costing 5 and capping at 88; the generic
    // template fails too.
    const StrategyFitResult empty = compute_strategy_fit("", {});
    EXPECT_EQ(empty.checks.front().label, "Has at least one leg");
    EXPECT_FALSE(empty.checks.front().ok);
    EXPECT_EQ(empty.structure_score, 0);
    // The penalty does not push the result below zero.
    EXPECT_EQ(empty.score, 0);
    EXPECT_EQ(empty.grade, "F");
    EXPECT_EQ(empty.summary, "Structure is far from the intended strategy template.");

    // A bullish thesis against a bearish tape: both weight-2 trend checks fail and cost 4 each.
    const StrategyFitResult against = compute_strategy_fit(
        "long_call", {opt("BUY", "CALL", 101)},
        {.spot = 100,
         .dte = 30,
         .market_context = {{"ma_regime", "bearish"}, {"move_30d_pct", -6.0}, {"move_90d_pct", -9.0}}});
    // Market: DTE 1 ok, trend 2 fail, 30D 2 fail, 90D 1 fail, distance 1 ok, pace 2 ok -> 4/9 = 44.
    EXPECT_EQ(against.market_score, 44);
    EXPECT_EQ(against.score, 58 + 18 - 8);  // 0.58 x 100 + 0.42 x 44 = 76.48 -> 76
    EXPECT_EQ(against.grade, "C");
}

TEST(StrategyFit, MarketChecksByDirectionAndVolatility)
{
    // Leaves spot and DTE unset, so no window, distance or pace check is recorded and the market
    // checks come from the context alone.
    const auto fit = [](const char* key, const std::vector<FitLeg>& legs, const Json& ctx) {
        return compute_strategy_fit(key, legs, {.market_context = ctx});
    };
    const std::vector<FitLeg> call = {opt("BUY", "CALL", 105)};
    const std::vector<FitLeg> put = {opt("BUY", "PUT", 95)};
    // A move of exactly 0 passes for both directions, under a label that says it is not adverse
    // rather than that it supports the thesis.
    EXPECT_TRUE(
        find(fit("long_call", call, {{"move_30d_pct", 0.0}}), "30D move is not negative for bullish thesis")->ok);
    EXPECT_TRUE(find(fit("long_put", put, {{"move_30d_pct", 0.0}}), "30D move is not positive for bearish thesis")->ok);
    // A mixed regime is neither for nor against, so it passes. The 90D move has to be there,
    // because mixed alone counts as no market data and the lookup would give null.
    EXPECT_TRUE(find(fit("long_call", call, {{"ma_regime", "mixed"}, {"move_90d_pct", 1}}),
                     "Trend regime is not bearish for bullish thesis")
                    ->ok);
    EXPECT_FALSE(
        find(fit("long_call", call, {{"ma_regime", "bearish"}}), "Trend regime is not bearish for bullish thesis")->ok);
    EXPECT_TRUE(find(fit("long_put", put, {{"ma_regime", "mixed"}, {"move_90d_pct", 1}}),
                     "Trend regime is not bullish for bearish thesis")
                    ->ok);
    // Only a "mixed" regime and no moves is no market data.
    EXPECT_EQ(count_market(fit("long_call", call, {{"ma_regime", "mixed"}})), 0);

    // A mixed regime passes even with a 90D move of 40. A bullish one passes while that move is
    // within 12 either way: -12.0 does, 12.1 does not, and neither does a missing move.
    const char* neutral = "Trend is not strongly one-sided for neutral thesis";
    const std::vector<FitLeg> condor = {opt("BUY", "PUT", 90), opt("SELL", "PUT", 95), opt("SELL", "CALL", 105),
                                        opt("BUY", "CALL", 110)};
    EXPECT_TRUE(find(fit("iron_condor", condor, {{"ma_regime", "mixed"}, {"move_90d_pct", 40}}), neutral)->ok);
    EXPECT_TRUE(find(fit("iron_condor", condor, {{"ma_regime", "bullish"}, {"move_90d_pct", -12.0}}), neutral)->ok);
    EXPECT_FALSE(find(fit("iron_condor", condor, {{"ma_regime", "bullish"}, {"move_90d_pct", 12.1}}), neutral)->ok);
    EXPECT_FALSE(find(fit("iron_condor", condor, {{"ma_regime", "bullish"}}), neutral)->ok);

    // Both moves have to stay small: 8.0 with 25.0 passes, while 8.1 fails even beside a 90D move
    // of 1.0. Unknown moves pass, so a regime alone is enough.
    const char* calm = "Recent realized movement is calm enough for short-vol profile";
    EXPECT_TRUE(find(fit("iron_condor", condor, {{"move_30d_pct", 8.0}, {"move_90d_pct", 25.0}}), calm)->ok);
    EXPECT_FALSE(find(fit("iron_condor", condor, {{"move_30d_pct", 8.1}, {"move_90d_pct", 1.0}}), calm)->ok);
    EXPECT_FALSE(find(fit("iron_condor", condor, {{"move_90d_pct", 30.0}}), calm)->ok);
    EXPECT_TRUE(find(fit("iron_condor", condor, {{"ma_regime", "bullish"}}), calm)->ok);

    // The reverse of the calm check in two ways: one large move is enough, as 12.0 makes up for
    // 3.9, and unknown moves fail.
    const char* active = "Recent realized movement is active enough for long-vol profile";
    const std::vector<FitLeg> straddle = {opt("BUY", "CALL", 100), opt("BUY", "PUT", 100)};
    EXPECT_TRUE(find(fit("long_straddle", straddle, {{"move_30d_pct", 3.9}, {"move_90d_pct", 12.0}}), active)->ok);
    EXPECT_FALSE(find(fit("long_straddle", straddle, {{"move_30d_pct", 3.9}, {"move_90d_pct", 11.9}}), active)->ok);
    EXPECT_FALSE(find(fit("long_straddle", straddle, {{"ma_regime", "bearish"}}), active)->ok);
}

TEST(StrategyFit, StrikeDistanceAndPace)
{
    const char* distance = "Spot-to-target strike distance is reasonable for directional thesis";
    // The limit is 8% of spot and inclusive: a strike of 108 on 100 passes, 108.01 does not.
    EXPECT_TRUE(find(compute_strategy_fit("long_call", {opt("BUY", "CALL", 108)}, {.spot = 100}), distance)->ok);
    EXPECT_FALSE(find(compute_strategy_fit("long_call", {opt("BUY", "CALL", 108.01)}, {.spot = 100}), distance)->ok);
    const std::vector<FitLeg> condor = {opt("BUY", "PUT", 90), opt("SELL", "PUT", 95), opt("SELL", "CALL", 115),
                                        opt("BUY", "CALL", 120)};
    // Thesis strike 105 is 5% from spot: inside the neutral zone.
    const StrategyFitResult neutral = compute_strategy_fit("iron_condor", condor, {.spot = 100});
    EXPECT_TRUE(find(neutral, "Spot is reasonably near neutral target zone")->ok);
    // A mixed lean (sold calls and sold puts on a diagonal) records no distance check.
    const StrategyFitResult mixed = compute_strategy_fit(
        "diagonal_spread",
        {opt("BUY", "CALL", 100, QDate(2025, 9, 19)), opt("SELL", "CALL", 105), opt("SELL", "PUT", 95)}, {.spot = 100});
    // Spot is the one market input given, so a count of 0 shows that the distance check was left
    // out and not merely failed.
    EXPECT_EQ(count_market(mixed), 0);

    // An expected move of 1.0 for a directional key still allows the floor of 2.0.
    const StrategyFitResult floor = compute_strategy_fit(
        "long_call", {opt("BUY", "CALL", 102)}, {.spot = 100, .dte = 30, .market_context = {{"move_30d_pct", 1.0}}});
    // The strike is (102 - 100) / 100 = 2.0% away, twice the recent pace but equal to the floor,
    // so the limit is inclusive.
    const StrategyFitCheck* pace = find(floor, "Required move (2.0%) is plausible for DTE vs recent pace (~1.0%)");
    ASSERT_TRUE(pace);
    EXPECT_TRUE(pace->ok);
    EXPECT_EQ(pace->display_label(), "Required move (2.0%) looks plausible for DTE vs recent pace (~1.0%)");
}

TEST(StrategyFit, DteWindowIsInclusive)
{
    const std::vector<FitLeg> pmcc = {opt("BUY", "CALL", 150, QDate(2025, 9, 19)), opt("SELL", "CALL", 170)};
    // The edges 10 and 75 pass, their neighbours 9 and 76 fail. The first entry names std::pair so
    // that the type of the braced others can be deduced.
    for (const auto& [dte, ok] : {std::pair{10, true}, {75, true}, {9, false}, {76, false}}) {
        const StrategyFitResult r = compute_strategy_fit("poor_mans_covered_call", pmcc, {.dte = dte});
        const StrategyFitCheck* check = find(r, "DTE is in typical strategy window (10-75 days)");
        ASSERT_TRUE(check) << dte;
        EXPECT_EQ(check->ok, ok) << dte;
    }
    // 0 days records neither the window nor the pace check.
    EXPECT_EQ(count_market(compute_strategy_fit("pmcc", pmcc, {.dte = 0})), 0);
}

TEST(StrategyFit, MatchedAndMissingListHeaviestFirstThenByLabel)
{
    const StrategyFitResult r = compute_strategy_fit(
        "long_call", {opt("BUY", "CALL", 101)},
        {.spot = 100, .market_context = {{"ma_regime", "bullish"}, {"move_30d_pct", 1.0}, {"move_90d_pct", 2.0}}});
    // Three entries of weight 3, five of weight 2, then four of weight 1. Within a group digits
    // sort before letters, so "30D move" precedes "All option legs". No DTE is given, hence no
    // window or pace entry.
    const QStringList expected = {"Has at least one leg",
                                  "Has at least one long call",
                                  "No short options in base long-call structure",
                                  "30D move supports bullish thesis",
                                  "All option legs include expirations",
                                  "All option legs include strike values",
                                  "No stock legs required",
                                  "Trend regime supports bullish thesis",
                                  "90D move supports bullish thesis",
                                  "Legs reference a single underlying symbol",
                                  "Single-leg orientation is clean",
                                  "Spot-to-target strike distance supports directional thesis"};
    EXPECT_EQ(r.matched, expected);
    EXPECT_TRUE(r.missing.isEmpty());
}

TEST(StrategyFit, LooseInputs)
{
    const std::vector<FitLeg> call = {opt("BUY", "CALL", 105)};
    // 84 is the score without market data, so a context that is not an object is ignored instead
    // of rejected.
    EXPECT_EQ(compute_strategy_fit("long_call", call, {.market_context = Json::array({1, 2})}).score, 84);
    EXPECT_EQ(compute_strategy_fit("long_call", call, {.market_context = "bullish"}).score, 84);
    EXPECT_EQ(compute_strategy_fit("long_call", call, {.contracts = 0}).score, 84);
    // Spot and DTE texts that are not numbers are treated as not given, and null contracts are
    // accepted.
    EXPECT_EQ(compute_strategy_fit("long_call", call, {.contracts = nullptr, .spot = "abc", .dte = "x"}).score, 84);
    // Contracts text is held to a stricter rule: it must be a whole number, with spaces around it
    // allowed. "two" and "2.5" throw instead of falling back to a default.
    EXPECT_THROW(compute_strategy_fit("long_call", call, {.contracts = "two"}), std::invalid_argument);
    EXPECT_THROW(compute_strategy_fit("long_call", call, {.contracts = "2.5"}), std::invalid_argument);
    EXPECT_NO_THROW(compute_strategy_fit("long_call", call, {.contracts = " 3 "}));
}
