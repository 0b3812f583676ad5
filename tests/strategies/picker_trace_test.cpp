/*
 * Pins the wording of two text builders: the numbered trace of how a thesis led to its top fit,
 * and the market advisories drawn from optional JSON context. A thesis comes from the builder with
 * named inputs or is filled in by hand, so that a test sets just what its text depends on.
 * Expected strings are whole lines or prefixes, so rewording, reordering or reformatting a line
 * breaks them.
 */
#include "strategies/picker_ranking.h"
#include "strategies/picker_trace.h"

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace strategies;

namespace {

StrategyPickerThesis thesis(StrategyPickerInputs in)
{
    return build_strategy_picker_thesis(in);
}

}  // namespace

TEST(PickerTrace, FourLines)
{
    const StrategyPickerThesis t = thesis({.symbol = "XYZ",
                                           .direction = "up",
                                           .horizon_days = 45,
                                           .horizon_min_days = 30,
                                           .horizon_max_days = 60,
                                           .target_move_low = 5,
                                           .target_move_high = 10,
                                           .risk_preference = "undefined_ok"});
    const QStringList lines = strategy_picker_trace(t, rank_strategy_picker_profiles(t));
    // A fatal assertion, because the lines below index entries 0 to 3.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "1. Normalized thesis: up, 30-60 days, target move upward 5.0%-10.0%, undefined ok risk "
                        "preference.");
    EXPECT_EQ(lines[1], "2. Short-option preference: ok; volatility view: unknown.");
    EXPECT_EQ(lines[2], "3. Filtered the strategy library by direction, timeframe, risk style, short-option usage, "
                        "and share requirements.");
    EXPECT_EQ(lines[3], "4. Top fit: Cash-Secured Put at 90/100 because Matches the up thesis..");
}

TEST(PickerTrace, DayAndMoveTexts)
{
    StrategyPickerThesis t;
    t.direction = "up";
    t.horizon_days = 45;
    t.horizon_min_days = 30;
    // Equal bounds are printed as the single horizon_days value: 30 and 30 with 45 give "45 days",
    // while 30 and 60 in the test above give a range.
    t.horizon_max_days = 30;
    // Both bounds at zero mean no size, but a zero low with a real high is still a range. 7.25 is
    // exact in binary and its tie goes to the even digit, giving 7.2. The trace matches directions
    // case-sensitively, so "UP" is echoed without a direction word.
    const struct {
        const char* direction;
        double low, high;
        const char* unit;
        const char* expected;
    } cases[] = {
        {"up", 0, 0, "pct", "up, 45 days, target move upward unspecified size,"},
        {"down", 2.5, 5, "usd", "down, 45 days, target move downward $2.50-$5.00,"},
        {"flat", 5, 10, "pct", "flat, 45 days, target move sideways +/-5.0%-10.0%,"},
        {"volatile", 0, 7.25, "pct", "volatile, 45 days, target move either-way 0.0%-7.2%,"},
        {"UP", 1, 2, "pct", "UP, 45 days, target move 1.0%-2.0%,"},
    };
    for (const auto& c : cases) {
        t.direction = c.direction;
        t.target_move_low = c.low;
        t.target_move_high = c.high;
        t.target_move_unit = c.unit;
        // Copied by value, since the list is a temporary that dies at the end of this statement.
        const QString line = strategy_picker_trace(t, {})[0];
        EXPECT_TRUE(line.startsWith(QString("1. Normalized thesis: ") + c.expected)) << line.toStdString();
    }
}

TEST(PickerTrace, TopFitLine)
{
    StrategyPickerThesis t;
    t.direction = "up";
    EXPECT_EQ(strategy_picker_trace(t, {}).last(),
              "4. No high-confidence strategy fit was found; loosen risk or direction inputs.");
    // With no reasons to quote, the line falls back to a fixed phrase. Index 2 has to stay Long
    // Put in the profile order, or the expected name changes.
    StrategyPickerRecommendation silent{strategy_picker_profiles()[2], 40, "Lower fit", {}, {}};
    EXPECT_EQ(strategy_picker_trace(t, {silent}).last(),
              "4. Top fit: Long Put at 40/100 because it best matched the selected inputs.");
}

TEST(PickerAdvisories, WithoutContext)
{
    StrategyPickerThesis t;
    t.direction = "up";
    const QStringList expected{"Market advisory: moving-average/trend context is not available yet."};
    EXPECT_EQ(strategy_picker_market_advisories(t), expected);
    // An empty object and a non-object both count as no context, just like the omitted argument.
    EXPECT_EQ(strategy_picker_market_advisories(t, Json::object()), expected);
    EXPECT_EQ(strategy_picker_market_advisories(t, Json::array({1})), expected);
}

TEST(PickerAdvisories, TrendTextsByDirection)
{
    const Json bullish = {{"ma_regime", "bullish"}, {"move_30d_pct", 4.2}, {"move_90d_pct", -3.04}};
    // Directions are trimmed and case-folded here, unlike in the trace, so " UP " against a
    // bearish regime is a reversal. A flat thesis conflicts with the bullish regime, but with a
    // move alone it gets the general advisory.
    const struct {
        const char* direction;
        Json ctx;
        const char* starts;
    } cases[] = {
        {"down", bullish, "Trend-change advisory: your thesis appears to be calling for a reversal"},
        {" UP ", {{"ma_regime", "bearish"}}, "Trend-change advisory:"},
        {"flat", bullish,
         "Trend-conflict advisory: a neutral/range thesis is fighting a directional moving-average "
         "backdrop."},
        {"volatile", bullish, "Volatility advisory: direction is less important here;"},
        {"up", bullish, "Trend advisory: thesis direction is broadly aligned"},
        {"flat", {{"move_30d_pct", 1.0}}, "Trend advisory:"},
        {"", bullish, "Trend advisory:"},
    };
    for (const auto& c : cases) {
        StrategyPickerThesis t;
        t.direction = c.direction;
        const QStringList texts = strategy_picker_market_advisories(t, c.ctx);
        ASSERT_GE(texts.size(), 2);
        EXPECT_TRUE(texts[1].startsWith(c.starts)) << c.direction << ": " << texts[1].toStdString();
    }
    StrategyPickerThesis t;
    t.direction = "up";
    EXPECT_EQ(strategy_picker_market_advisories(t, bullish)[0],
              "Market advisory: current underlying trend reads bullish. 30D move is +4.2%. 90D move is -3.0%.");
    // Zero prints with a plus sign, a missing regime reads as mixed and a missing 90D move is left
    // out.
    EXPECT_EQ(strategy_picker_market_advisories(t, {{"move_30d_pct", 0}})[0],
              "Market advisory: current underlying trend reads mixed. 30D move is +0.0%.");
    // An object with just an unknown key still counts as context, so two lines appear instead of
    // the "not available yet" one.
    EXPECT_EQ(strategy_picker_market_advisories(t, {{"other", 1}}),
              (QStringList{"Market advisory: current underlying trend reads mixed.",
                           "Trend advisory: thesis direction is broadly aligned with the current moving-average "
                           "backdrop."}));
}

TEST(PickerAdvisories, MovingAverageSnapshot)
{
    StrategyPickerThesis t;
    t.direction = "up";
    // Numeric text is accepted beside numbers. 97.125 is an exact tie and rounds to the even
    // digit, 97.12.
    const Json full = {{"last_close", 101.456}, {"ma20", 99}, {"ma50", "97.125"}, {"ma200", 88.0}};
    EXPECT_EQ(strategy_picker_market_advisories(t, full).last(),
              "MA snapshot: last 101.46, MA20 99.00, MA50 97.12, MA200 88.00.");
    Json no_200 = full;
    no_200.erase("ma200");
    EXPECT_EQ(strategy_picker_market_advisories(t, no_200).last(), "MA snapshot: last 101.46, MA20 99.00, MA50 97.12.");
    // Without MA50 the whole snapshot line disappears, whereas a missing MA200 just shortens it.
    Json no_50 = full;
    no_50.erase("ma50");
    EXPECT_EQ(strategy_picker_market_advisories(t, no_50).size(), 2);
    EXPECT_EQ(detail::fmt_float(-1234.5), "-1234.50");
}
