/*
 * Pins the numbers of the market conditions gauge. market::compute_market_conditions_gauge takes a
 * mapping from symbol to snapshot and works out trend, volatility, shock and breadth scores from 0
 * to 100. It blends them with an older model into a composite, and market::market_regime_for_score
 * turns a score into a regime and an advisory. Most tests set up one part of the input and leave
 * the rest missing, so the neutral values for missing data matter to the expected figures. The
 * explanatory lines are addressed by position, so their order is part of what is checked.
 */
#include "market/market_conditions_scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using market::compute_market_conditions_gauge;

namespace {

// Every core symbol with the same trend figures, a calm 1-day move and a 20-day stdev of 1.
Json core_snapshot(double d50, double ma50, double ma200, double s50, double s200, double move_1d)
{
    // With the stdev fixed at 1.0, a 1-day move in percent is also its multiple of a normal day.
    return {
        {"dist_ma50_pct", d50},        {"ma50", ma50},           {"ma200", ma200},          {"ma50_slope_20d_pct", s50},
        {"ma200_slope_20d_pct", s200}, {"move_1d_pct", move_1d}, {"ret_stdev_20d_pct", 1.0}};
}

Json with_core(const Json& snap, Json vix)
{
    return {{"SPY", snap}, {"QQQ", snap}, {"IWM", snap}, {"^VIX", std::move(vix)}};
}

}  // namespace

// Null, an empty text and an empty mapping count as absent, just like a missing key. Missing data
// is not one neutral value: trend falls to 0, while volatility and breadth stay at 50. The blend
// is about 0.7 * 37 + 0.3 * 38 = 37.3, hence 37.
TEST(MarketConditionsScoring, EmptyInput)
{
    for (const Json& input : {Json::object(), Json{{"SPY", Json::object()}, {"QQQ", nullptr}, {"^VIX", ""}}}) {
        const auto r = compute_market_conditions_gauge(input);
        EXPECT_EQ(r.trend_score, 0);
        EXPECT_EQ(r.volatility_score, 50);
        EXPECT_EQ(r.shock_score, 58);
        EXPECT_EQ(r.breadth_score, 50);
        EXPECT_EQ(r.composite_score, 37);
        EXPECT_EQ(r.regime, "Risk-Off");
        EXPECT_EQ(r.advisory, "Backdrop is defensive; favor defined-risk structures and tighter risk controls.");
        EXPECT_EQ(r.as_of, "");
        const std::vector<std::string> lines = {
            "Trend regime score: 0/100",
            "Volatility regime score: 50/100 (VIX unavailable.)",
            "Directional shock score: 58/100",
            "Directional shock context: based on recent 1D/5D moves versus recent normal movement.",
            "Breadth/participation score: 50/100 (above 50DMA: 0/0, advancers: 0/0)",
            "Blended composite uses new-model 70% + legacy 30% (new 37/100, legacy 38/100).",
        };
        EXPECT_EQ(r.why_lines, lines);
    }
}

// QQQ and IWM both reach the full trend value, yet the score is 55. The weights are not rescaled
// when SPY is missing, so its share of 45 is simply lost.
TEST(MarketConditionsScoring, MissingTrendSymbolKeepsItsWeight)
{
    const Json strong = core_snapshot(5.0, 110, 100, 1.0, 1.0, 0.1);
    const auto r = compute_market_conditions_gauge(Json{{"QQQ", strong}, {"IWM", strong}});
    EXPECT_EQ(r.trend_score, 55);
}

// Breadth asks for a distance strictly above zero, while trend accepts zero. The advancers are
// counted out of 3 although move_today_pct is missing, because move_1d_pct is used in its place.
TEST(MarketConditionsScoring, ZeroDistanceIsPositiveForTrendButNotAboveForBreadth)
{
    // d50 0 and ma50 == ma200 count as positive signals: 3.25 -> base 1.0.
    const Json flat = core_snapshot(0.0, 100, 100, 0.0, 0.0, -0.1);
    const auto r = compute_market_conditions_gauge(with_core(flat, Json::object()));
    EXPECT_EQ(r.trend_score, 100);
    EXPECT_EQ(r.why_lines[4], "Breadth/participation score: 0/100 (above 50DMA: 0/3, advancers: 0/3)");
}

// The two empty snapshots drop out of the totals as well as the counts, leaving 10 symbols. With 8
// above the average and 5 advancing, 0.7 * 0.8 + 0.3 * 0.5 = 0.71.
TEST(MarketConditionsScoring, BreadthCountsPresentKeysOnly)
{
    Json snaps = Json::object();
    const char* symbols[] = {"SPY", "QQQ", "IWM", "DIA", "XLF", "XLK", "XLE", "XLV", "XLY", "XLI", "XLP", "XLU"};
    for (int i = 0; i < 12; ++i) {
        if (i >= 10) {
            snaps[symbols[i]] = Json::object();  // present but empty: skipped
            continue;
        }
        snaps[symbols[i]] = {{"dist_ma50_pct", i < 8 ? 1.0 : -1.0}, {"move_today_pct", i < 5 ? 0.4 : -0.4}};
    }
    const auto r = compute_market_conditions_gauge(snaps);
    EXPECT_EQ(r.breadth_score, 71);
    EXPECT_EQ(r.why_lines[4], "Breadth/participation score: 71/100 (above 50DMA: 8/10, advancers: 5/10)");
}

TEST(MarketConditionsScoring, VixBands)
{
    // Without a percentile: vol = level * 0.55 + 0.5 * 0.45. With nothing else known the legacy model
    // is legacy_vol * 0.35 + 0.2, which shows the legacy band value in line 6.
    struct Case {
        Json vix;
        int volatility_score;
        int legacy;
        const char* reason;
    };
    // Upper limits belong to the calmer band, as 15.0 against 15.01 and a percentile of 80.0
    // against 80.1 show. The percentile moves the new volatility score and leaves the legacy
    // figure at 40. The 7-day move does the reverse: the score stays at 54 while the legacy figure
    // shifts.
    const Case cases[] = {
        {{{"last_close", 15.0}}, 69, 49, "VIX 15.00, pctile n/a"},
        {{{"last_close", 15.01}}, 54, 40, "VIX 15.01, pctile n/a"},
        {{{"last_close", 30.0}}, 41, 32, "VIX 30.00, pctile n/a"},
        {{{"last_close", 30.01}}, 29, 25, "VIX 30.01, pctile n/a"},
        {{{"last_close", "inf"}}, 29, 25, "VIX inf, pctile n/a"},
        {{{"last_close", 20.0}, {"last_close_percentile_1y", 80.0}}, 46, 40, "VIX 20.00, pctile 80.0"},
        {{{"last_close", 20.0}, {"last_close_percentile_1y", 80.1}}, 39, 40, "VIX 20.00, pctile 80.1"},
        {{{"last_close", 18.349}, {"last_close_percentile_1y", 42.71}}, 58, 40, "VIX 18.35, pctile 42.7"},
        {{{"last_close", 20.0}, {"move_7d_pct", 15.0}}, 54, 33, "VIX 20.00, pctile n/a"},
        {{{"last_close", 20.0}, {"move_7d_pct", -12.0}}, 54, 46, "VIX 20.00, pctile n/a"},
        {{{"last_close", 20.0}, {"move_7d_pct", 3.0}}, 54, 39, "VIX 20.00, pctile n/a"},
        {{{"last_close", "n/a"}}, 50, 38, nullptr},
    };
    for (const auto& c : cases) {
        const auto r = compute_market_conditions_gauge(Json{{"^VIX", c.vix}});
        EXPECT_EQ(r.volatility_score, c.volatility_score) << c.vix.dump();
        // A null reason marks the case whose close cannot be read, which has to read like a
        // missing VIX.
        const std::string reason = c.reason ? c.reason : "VIX unavailable.";
        EXPECT_EQ(r.why_lines[1],
                  "Volatility regime score: " + std::to_string(c.volatility_score) + "/100 (" + reason + ")");
        EXPECT_NE(r.why_lines[5].find("legacy " + std::to_string(c.legacy) + "/100"), std::string::npos)
            << c.vix.dump() << " " << r.why_lines[5];
    }
}

TEST(MarketConditionsScoring, DirectionalShockLevels)
{
    // Moves are measured against normal movement by size, so falls count like rises. QQQ moved 2.5
    // normal days, and IWM's 7 percent over five days is 7 / sqrt(5) = 3.13. The score is the mean
    // over the three core symbols.
    const Json snaps = {
        {"SPY", {{"move_1d_pct", 1.0}, {"ret_stdev_20d_pct", 1.0}}},
        {"QQQ", {{"move_1d_pct", -2.5}, {"ret_stdev_20d_pct", 1.0}}},
        {"IWM", {{"move_5d_pct", -7.0}, {"ret_stdev_20d_pct", 1.0}}},
    };
    EXPECT_EQ(compute_market_conditions_gauge(snaps).shock_score, 45);

    // Fallback keys: today's move and the 7-day move scaled to five days (z5 2.236 -> 0.34).
    const Json fallback = {
        {"SPY", {{"move_today_pct", 1.0}, {"move_7d_pct", 7.0}, {"ret_stdev_20d_pct", 1.0}}},
        {"QQQ", {{"ret_stdev_20d_pct", 1.0}}},
        {"IWM", {{"ret_stdev_20d_pct", 1.0}}},
    };
    EXPECT_EQ(compute_market_conditions_gauge(fallback).shock_score, 68);  // (0.34 + 0.85 + 0.85) / 3

    // A missing or non-positive stdev is a shock of 2.0 whatever the moves.
    const Json no_stdev = {{"SPY", {{"move_1d_pct", 9.0}, {"ret_stdev_20d_pct", 0.0}}}};
    EXPECT_EQ(compute_market_conditions_gauge(no_stdev).shock_score, 58);
}

// The signal sum runs from -3.25 to 3.25, so 0.75 gives (0.75 + 3.25) / 6.5 = 0.615. The distance
// adds about 0.04 per percent: 3.4 leads to 0.751 and 3.1 to 0.739. Those two fall on either side
// of the trend score from which the composite gains 5 points.
TEST(MarketConditionsScoring, UpNudgeAtTrendSeventyFive)
{
    const Json vix = {{"last_close", 12.0}, {"last_close_percentile_1y", 10.0}};
    // Both slopes negative: signal sum 0.75, base 4/6.5 plus the distance.
    const auto r75 = compute_market_conditions_gauge(with_core(core_snapshot(3.4, 110, 100, -1, -1, 0.5), vix));
    EXPECT_EQ(r75.trend_score, 75);
    EXPECT_EQ(r75.composite_score, 89);  // 84.28 + 5
    const auto r74 = compute_market_conditions_gauge(with_core(core_snapshot(3.1, 110, 100, -1, -1, 0.5), vix));
    EXPECT_EQ(r74.trend_score, 74);
    EXPECT_EQ(r74.composite_score, 84);
    EXPECT_EQ(r74.regime, "Risk-On");
}

// The mirror case: the signal sum is -0.75, so the base is 2.5 / 6.5 = 0.385, and -2.1 percent
// lowers it to about 0.30. A trend score of 30 still takes the 5 points off; 31 does not.
TEST(MarketConditionsScoring, DownNudgeAtTrendThirty)
{
    const Json vix = {{"last_close", 35.0}, {"last_close_percentile_1y", 90.0}};
    const auto r30 = compute_market_conditions_gauge(with_core(core_snapshot(-2.1, 90, 100, 1, 1, -0.5), vix));
    EXPECT_EQ(r30.trend_score, 30);
    EXPECT_EQ(r30.composite_score, 28);  // 32.65 - 5
    const auto r31 = compute_market_conditions_gauge(with_core(core_snapshot(-1.8, 90, 100, 1, 1, -0.5), vix));
    EXPECT_EQ(r31.trend_score, 31);
    EXPECT_EQ(r31.composite_score, 33);
}

// Risk-On starts at 62 and Risk-Off ends at 40, so 41 to 61 is Balanced.
TEST(MarketConditionsScoring, RegimeBoundaries)
{
    EXPECT_EQ(market::market_regime_for_score(62).regime, "Risk-On");
    EXPECT_EQ(market::market_regime_for_score(61).regime, "Balanced");
    EXPECT_EQ(market::market_regime_for_score(41).regime, "Balanced");
    EXPECT_EQ(market::market_regime_for_score(40).regime, "Risk-Off");
    EXPECT_EQ(market::market_regime_for_score(62).advisory,
              "Macro backdrop is supportive; still manage position sizing and single-name risk.");
    EXPECT_EQ(market::market_regime_for_score(50).advisory,
              "Mixed backdrop; avoid over-concentrating directional assumptions.");
}

// The first four fractions are exact in binary, so they land exactly on a half and go to the even
// neighbour: 62.5 to 62, but 37.5 to 38. Rounding halves up would change the first and third
// results.
TEST(MarketConditionsScoring, HalfEvenRounding)
{
    EXPECT_EQ(market::gauge_score(0.625), 62);
    EXPECT_EQ(market::gauge_score(0.375), 38);
    EXPECT_EQ(market::gauge_score(0.125), 12);
    EXPECT_EQ(market::gauge_score(0.875), 88);
    EXPECT_EQ(market::gauge_score(0.6351), 64);
    EXPECT_EQ(market::gauge_score(0.0), 0);
    EXPECT_EQ(market::gauge_score(1.0), 100);
}

TEST(MarketConditionsScoring, Clip)
{
    EXPECT_EQ(market::gauge_clip01(-0.3), 0.0);
    EXPECT_EQ(market::gauge_clip01(1.7), 1.0);
    // NaN comes out as the upper limit, which depends on how the comparisons are ordered; swapping
    // the operands of a min or max can change it.
    EXPECT_EQ(market::gauge_clip01(std::nan("")), 1.0);
}

// SPY's empty date is passed over and QQQ is absent, so IWM supplies the date ahead of the VIX.
TEST(MarketConditionsScoring, AsOfFromFirstCoreOrVix)
{
    const Json snaps = {
        {"SPY", {{"as_of", ""}}}, {"IWM", {{"as_of", "2025-01-30"}}}, {"^VIX", {{"as_of", "2025-01-31"}}}};
    EXPECT_EQ(compute_market_conditions_gauge(snaps).as_of, "2025-01-30");
}

// A filled value that is not a mapping is an error, unlike the empty ones that count as absent.
// XLB is not among the symbols the gauge reads, so its shape goes unnoticed.
TEST(MarketConditionsScoring, BadShapesReachTheCaller)
{
    EXPECT_THROW(compute_market_conditions_gauge(Json::array()), std::invalid_argument);
    EXPECT_THROW(compute_market_conditions_gauge(Json{{"SPY", Json::array({1})}}), std::invalid_argument);
    EXPECT_NO_THROW(compute_market_conditions_gauge(Json{{"XLB", Json::array({1})}}));
}
