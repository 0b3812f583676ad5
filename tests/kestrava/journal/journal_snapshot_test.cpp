/*
 * Checks how a trade is turned into snapshot text, a strategy key, and the payload and legs built
 * for it. The HTML tests split the result into lines and compare by position, so adding or moving
 * a line changes their indexes. Missing values are expected to become a dash, a fallback or null,
 * depending on the function, and never to drop a line.
 */
#include "kestrava/journal/journal_snapshot.h"
#include "support/option_leg_record.h"

#include <gtest/gtest.h>

using namespace kestrava;

using trade::TradeRecord;

using namespace kestrava::journal;

using test_support::option_leg;

namespace {

// The first eleven lines are the same fields for every trade; option trades add their legs after
// them.
QStringList html_lines(const TradeRecord& t)
{
    return snapshot_html_for_trade(t).split(QStringLiteral("<br>"));
}

}  // namespace

TEST(JournalSnapshot, BlankEntrySnapshotLines)
{
    TradeRecord t;
    const QStringList lines = html_lines(t);
    // A blank trade still gives all eleven lines. The regime falls back to "Mixed" where the
    // others show a dash.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], "<b>Snapshot As Of:</b> \u2014");
    EXPECT_EQ(lines[3], "<b>Market Regime:</b> Mixed");
    EXPECT_EQ(lines[4], "<b>Market Flag:</b> \u2014 / Composite \u2014");
    EXPECT_EQ(lines[10], "<b>Earnings:</b> \u2014");
}

TEST(JournalSnapshot, FlagAndEarningsLines)
{
    TradeRecord t;
    t.entry_snapshot = {{"market_flag", {{"regime", "Risk-On"}, {"composite_score", 71}}},
                        {"earnings_text", "Earnings: n/a"},
                        {"ma_regime", "bullish"},
                        {"spot_price", 101.5},
                        {"move_today_pct", -1.25}};
    QStringList lines = html_lines(t);
    EXPECT_EQ(lines[1], "<b>Spot:</b> 101.50");
    EXPECT_EQ(lines[3], "<b>Market Regime:</b> Bullish");
    EXPECT_EQ(lines[4], "<b>Market Flag:</b> Risk-On / Composite 71");
    EXPECT_EQ(lines[5], "<b>Today Move:</b> -1.25%");
    EXPECT_EQ(lines[10], "<b>Earnings:</b> Earnings: n/a");
    // This replaces the whole snapshot, so the regime now comes from the flat key, used when there
    // is no nested market_flag. No score is stored, hence the dash.
    t.entry_snapshot = {{"market_flag_regime", "Balanced"}};
    EXPECT_EQ(html_lines(t)[4], "<b>Market Flag:</b> Balanced / Composite \u2014");
}

// Stored texts are data: markup in them is shown, never interpreted.
TEST(JournalSnapshot, StoredValuesAreEscaped)
{
    TradeRecord t;
    // Leg lines appear only for option trades, and the markup in the expiration reaches the page
    // through them.
    t.asset_type = "option";
    t.entry_snapshot = {{"as_of", "<img src=x>"}, {"earnings_text", "a & b"}, {"ma_regime", "<b>x</b>"}};
    t.option_legs = {option_leg("buy", 1, "call", 100, "<i>2025</i>", 1.0)};
    const QString html = snapshot_html_for_trade(t);
    EXPECT_FALSE(html.contains("<img"));
    EXPECT_FALSE(html.contains("<i>"));
    EXPECT_TRUE(html.contains("&lt;img src=x&gt;"));
    EXPECT_TRUE(html.contains("a &amp; b"));
    EXPECT_TRUE(html.contains("&lt;i&gt;2025&lt;/i&gt;"));
}

TEST(JournalSnapshot, LegLines)
{
    TradeRecord t;
    t.asset_type = "option";
    // The second leg's entry price of 0 is shown as a dash, like a missing one, and an exit price
    // alone makes a leg closed.
    t.option_legs = {option_leg("buy", 2, "call", 105, "2025-01-17", 2.35),
                     option_leg("sell", 1, "put", 97.5, "2025-01-17", 0.0, 1.0),
                     option_leg("buy", 1, "put", 90, "2025-01-17", 2.0)};
    // Two marks for three legs, one of them null: both gaps must be tolerated.
    t.live_snapshot = {{"option_marks", {3.1, nullptr}}};
    const QStringList lines = html_lines(t);
    // Eleven fixed lines, a blank one, the heading and three legs make 16.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[12], "<b>Legs</b>");
    EXPECT_EQ(lines[13], "Buy 2 Call 105 exp 2025-01-17 @ 2.35 | mark 3.10 | exit \u2014 | open");
    EXPECT_EQ(lines[14], "Sell 1 Put 97.5 exp 2025-01-17 @ \u2014 | mark \u2014 | exit 1.00 | closed");

    TradeRecord stock;
    EXPECT_EQ(html_lines(stock).size(), 11);
}

TEST(JournalSnapshot, StrategyKeys)
{
    TradeRecord t;
    t.asset_type = "option";
    // With no legs the key comes from the template's name. Once a leg exists, "Single Leg" gives
    // way to its side and right, so a sold put is short_put.
    t.strategy_template = "Single Leg";
    EXPECT_EQ(snapshot_strategy_key(t), "single_leg");
    t.option_legs = {option_leg("sell", 1, "put", 95, "x", 1.0)};
    EXPECT_EQ(snapshot_strategy_key(t), "short_put");
    t.strategy_template = "Vertical Put Spread";
    // "Spread" is dropped from the vertical's key but kept in calendar_spread, so the keys are not
    // one plain conversion of the name.
    EXPECT_EQ(snapshot_strategy_key(t), "vertical_put");
    t.strategy_template = "Iron Condor";
    EXPECT_EQ(snapshot_strategy_key(t), "iron_condor");
    t.strategy_template = "Calendar Spread";
    EXPECT_EQ(snapshot_strategy_key(t), "calendar_spread");
    t.strategy_template = "";
    t.option_legs = {option_leg("buy", 1, "call", 95, "x", 1.0)};
    EXPECT_EQ(snapshot_strategy_key(t), "buy_call");
    TradeRecord s;
    EXPECT_EQ(snapshot_strategy_key(s), "long_stock");
    TradeRecord none;
    none.asset_type = "other";
    EXPECT_EQ(snapshot_strategy_key(none), "trade");
}

TEST(JournalSnapshot, PayloadAndLegs)
{
    TradeRecord t;
    t.asset_type = "option";
    t.symbol = "abc";
    // A null spot_price counts as missing, so last_close supplies both prices.
    t.entry_snapshot = {{"spot_price", nullptr}, {"last_close", 101.5}};
    t.option_legs = {option_leg("sell", 0, "put", 95, "2025-01-17", std::nullopt, 1.0)};
    const Json payload = snapshot_payload_for_trade(t);
    EXPECT_EQ(payload.at("underlying_price_at_open").get<double>(), 101.5);
    EXPECT_EQ(payload.at("spot").get<double>(), 101.5);
    EXPECT_EQ(payload.at("underlying_symbol").get<std::string>(), "abc");
    t.entry_snapshot = Json::object();
    // With neither price stored, the key stays in the payload with a null value.
    EXPECT_TRUE(snapshot_payload_for_trade(t).at("spot").is_null());

    const auto legs = snapshot_legs_for_trade(t);
    ASSERT_EQ(legs.size(), 1u);
    // The quantity of 0 is raised to 1, the missing entry price becomes a mid of 0.0 and the side
    // is put in capitals. The leg is included although it has an exit price.
    EXPECT_EQ(legs[0].read("qty", nullptr), Json(1));
    EXPECT_EQ(legs[0].read("mid", nullptr), Json(0.0));
    EXPECT_EQ(legs[0].read("side", nullptr), Json("SELL"));
}

// Numbers keep six significant digits, so 1234567 is shown as 1.23457e+06. Text of spaces alone is
// not trimmed and does not become a dash, while an empty list does.
TEST(JournalSnapshot, DisplayText)
{
    EXPECT_EQ(display_text(Json("")), "\u2014");
    EXPECT_EQ(display_text(Json::array()), "\u2014");
    EXPECT_EQ(display_text(Json::array({"a", "b"})), "a, b");
    EXPECT_EQ(display_text(Json(0.1)), "0.1");
    EXPECT_EQ(display_text(Json(3)), "3");
    EXPECT_EQ(display_text(Json("  ")), "  ");
    EXPECT_EQ(display_text(Json(1234567.0)), "1.23457e+06");
}
