/*
 * Pins the rules of thumb that judge a strategy against a market view: the move to expect, the
 * trend, the direction and time window a strategy key implies, and the move a target needs. Most
 * are lookups or small formulas, so the tests are tables of input and result. Direction is the
 * exception, since for some keys it depends on which legs are present; the two bias helpers supply
 * those leg lists.
 */
#include "strategies/fit_heuristics.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace strategies;
using namespace strategies::detail;

namespace {

using LegList = std::vector<const FitLeg*>;

// Stands for a side without legs.
const LegList NONE;

// The lists go into LegsBySide by position, so the order of arguments decides which side a leg
// belongs to.
QString bias(const char* key, const LegList& bc, const LegList& sc, const LegList& bp, const LegList& sp)
{
    return directional_bias(key, LegsBySide{bc, sc, bp, sp});
}

// Asks for the direction by key alone, with no legs on any side.
QString bias(const char* key)
{
    return bias(key, NONE, NONE, NONE, NONE);
}

}  // namespace

// A move over n days is scaled by the square root of days / n and its sign is dropped: -2.0 over
// 15 days becomes 2.0 x sqrt(45 / 15) = 3.46 for 45 days. With an even number of moves the upper
// middle one is taken.
TEST(FitHeuristics, ExpectedMoveIsTheMedianOfScaledRecentMoves)
{
    // 45 days: about 3.80, 3.46, 4.90 and 6.36; position 2 of the sorted four.
    const Json ctx45 = {{"move_7d_pct", 1.5}, {"move_15d_pct", -2.0}, {"move_30d_pct", 4.0}, {"move_90d_pct", 9.0}};
    EXPECT_NEAR(*expected_move_pct_from_recent(ctx45, 45), 4.0 * std::sqrt(1.5), 1e-12);
    EXPECT_NEAR(*expected_move_pct_from_recent(ctx45, 45), 4.90, 0.005);
    // 30 days: about 4.14 and 6.0; the upper of the two.
    const Json ctx30 = {{"move_7d_pct", 2.0}, {"move_30d_pct", -6.0}};
    EXPECT_DOUBLE_EQ(*expected_move_pct_from_recent(ctx30, 30), 6.0);

    EXPECT_FALSE(expected_move_pct_from_recent(Json::object(), 30));
    // Null and text that is not a finite number count as missing, and with no usable move the
    // result is empty, not zero.
    EXPECT_FALSE(expected_move_pct_from_recent({{"move_7d_pct", nullptr}, {"move_30d_pct", "nan"}}, 30));
    // One move is enough: 3.0 x sqrt(15 / 60) = 1.5.
    EXPECT_DOUBLE_EQ(*expected_move_pct_from_recent({{"move_60d_pct", -3.0}}, 15), 1.5);
    // Less than a day counts as one.
    EXPECT_DOUBLE_EQ(*expected_move_pct_from_recent({{"move_7d_pct", 7.0}}, 0.4), 7.0 / std::sqrt(7.0));
}

// A stated bullish or mixed regime is used after trimming and lowercasing, and it wins over the
// moves. Otherwise the 30-day and 90-day moves decide, and both must point the same way: 3.0 with
// -1.0 is mixed. Zero points nowhere, one move alone is not enough, and a context that is not an
// object counts as having no data.
TEST(FitHeuristics, TrendRegime)
{
    const struct {
        Json ctx;
        const char* regime;
    } cases[] = {
        {{{"ma_regime", " Bullish "}}, "bullish"},
        {{{"ma_regime", "MIXED"}, {"move_30d_pct", 3}, {"move_90d_pct", 5}}, "mixed"},
        {{{"ma_regime", "neutral"}, {"move_30d_pct", 3.0}, {"move_90d_pct", 5.0}}, "bullish"},
        {{{"move_30d_pct", 3.0}, {"move_90d_pct", -1.0}}, "mixed"},
        {{{"move_30d_pct", -2.0}, {"move_90d_pct", -4.0}}, "bearish"},
        {{{"move_30d_pct", 0.0}, {"move_90d_pct", 4.0}}, "mixed"},
        {{{"move_30d_pct", 3.0}}, "mixed"},
        {Json::object(), "mixed"},
        {Json("bullish"), "mixed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(infer_trend_regime(c.ctx), c.regime) << c.ctx.dump();
    }
}

// Direction is asked without legs here, so diagonal, ratio and synthetic keys come out as mixed;
// the next test supplies their legs. The call and put ratio keys have a fixed direction instead.
// bull_put_spread and bear_call_spread get balanced and 7 to 120 days, despite the direction in
// their names.
TEST(FitHeuristics, KeyTable)
{
    const struct {
        const char* key;
        const char* direction;
        const char* vol;
        const char* profile;
        int dmin, dmax;
    } cases[] = {
        {"cash_secured_put", "bullish", "neutral", "income", 14, 75},
        {"short_put", "bullish", "neutral", "income", 14, 75},
        {"covered_call", "bullish", "neutral", "income", 14, 75},
        {"pmcc", "bullish", "neutral", "managed", 10, 75},
        {"vertical_call", "bullish", "neutral", "directional", 7, 75},
        {"vertical_put", "bearish", "neutral", "directional", 7, 75},
        {"long_call", "bullish", "neutral", "directional", 7, 120},
        {"leaps_call", "bullish", "neutral", "directional", 365, 761},
        {"long_put", "bearish", "neutral", "directional", 7, 120},
        {"leaps_put", "bearish", "neutral", "directional", 365, 761},
        {"protective_put", "bullish", "neutral", "directional", 7, 120},
        {"iron_condor", "neutral", "short_vol", "income", 7, 60},
        {"iron_butterfly", "neutral", "short_vol", "income", 7, 60},
        {"long_straddle", "neutral", "long_vol", "long_vol", 7, 90},
        {"long_strangle", "neutral", "long_vol", "long_vol", 7, 90},
        {"calendar_call", "bullish", "neutral", "managed", 10, 75},
        {"calendar_put", "bearish", "neutral", "managed", 10, 75},
        {"diagonal_spread", "mixed", "neutral", "managed", 10, 90},
        {"ratio_spread", "mixed", "neutral", "managed", 7, 90},
        {"call_ratio_spread", "bullish", "neutral", "managed", 7, 90},
        {"put_ratio_spread", "bearish", "neutral", "managed", 7, 90},
        {"synthetic_stock", "mixed", "neutral", "synthetic", 7, 120},
        {"synthetic_covered_call", "mixed", "neutral", "synthetic", 7, 120},
        {"synthetic_put", "mixed", "neutral", "synthetic", 7, 120},
        {"bull_put_spread", "mixed", "neutral", "balanced", 7, 120},
        {"bear_call_spread", "mixed", "neutral", "balanced", 7, 120},
        {"", "mixed", "neutral", "balanced", 7, 120},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bias(c.key), c.direction) << c.key;
        EXPECT_EQ(volatility_bias(c.key), c.vol) << c.key;
        EXPECT_EQ(strategy_profile(c.key), c.profile) << c.key;
        EXPECT_EQ(dte_window(c.key), std::make_pair(c.dmin, c.dmax)) << c.key;
    }
}

TEST(FitHeuristics, DirectionByLegs)
{
    // The same default leg serves wherever one is needed, so results differ just by which lists
    // are filled.
    const FitLeg leg;
    const LegList one{&leg};
    // A diagonal needs both of the first two lists, or both of the last two. One leg from each
    // half, as in the last two cases, settles nothing.
    EXPECT_EQ(bias("diagonal_spread", one, one, NONE, NONE), "bullish");
    EXPECT_EQ(bias("diagonal_spread", NONE, NONE, one, one), "bearish");
    EXPECT_EQ(bias("diagonal_spread", NONE, one, NONE, one), "mixed");
    EXPECT_EQ(bias("diagonal_spread", one, NONE, one, NONE), "mixed");

    // A ratio spread is less strict: one filled list is enough, provided the other half is empty.
    EXPECT_EQ(bias("ratio_spread", one, one, NONE, NONE), "bullish");
    EXPECT_EQ(bias("ratio_spread", NONE, NONE, NONE, one), "bearish");
    EXPECT_EQ(bias("ratio_spread", one, NONE, NONE, one), "mixed");
    EXPECT_EQ(bias("ratio_spread"), "mixed");

    // Synthetics pair the lists crosswise: first with fourth is bullish, second with third
    // bearish. Half a pair, or both pairs at once, stays mixed.
    EXPECT_EQ(bias("synthetic_stock", one, NONE, NONE, one), "bullish");
    EXPECT_EQ(bias("synthetic_put", NONE, one, one, NONE), "bearish");
    EXPECT_EQ(bias("synthetic_covered_call", one, one, one, one), "mixed");
    EXPECT_EQ(bias("synthetic_stock", one, NONE, NONE, NONE), "mixed");
}

// The move is a percentage of spot, counted in the direction of the bias. From 100 to 110 a
// bullish view needs 10 %, while a bearish one is already satisfied and needs 0. Neutral and mixed
// views count the distance either way.
TEST(FitHeuristics, RequiredMove)
{
    const struct {
        const char* bias;
        double spot, target;
        double move;
    } cases[] = {
        {"bullish", 100, 110, 10.0}, {"bearish", 100, 110, 0.0}, {"neutral", 100, 110, 10.0},
        {"bullish", 100, 90, 0.0},   {"bearish", 100, 90, 10.0}, {"mixed", 100, 90, 10.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(*required_move_pct_for_bias(c.bias, c.spot, c.target), c.move, 1e-12) << c.bias;
    }
    // Spot is the divisor, so zero or negative gives no result, as does a missing spot or target.
    EXPECT_FALSE(required_move_pct_for_bias("bullish", 0.0, 110.0));
    EXPECT_FALSE(required_move_pct_for_bias("bullish", -5.0, 110.0));
    EXPECT_FALSE(required_move_pct_for_bias("bullish", 100.0, std::nullopt));
    EXPECT_FALSE(required_move_pct_for_bias("bullish", std::nullopt, 110.0));
}
