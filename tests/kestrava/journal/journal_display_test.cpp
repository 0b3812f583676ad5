/*
 * Checks the texts and numbers a journal shows for a trade: money, prices, percents, status, size,
 * spots, expirations, strikes, plan rows and stock position. Each test builds loose JSON values or
 * a bare TradeRecord in memory, passes it to free functions and compares the result exactly, so
 * rounding, signs, separators and order are all pinned. The tests share no changing state and can
 * run in any order. Within a test, though, one record is often changed step by step, so moving a
 * line can alter what later checks see.
 */
#include "kestrava/journal/journal_display.h"
#include "support/option_leg_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrava;

using trade::TradeRecord;

using namespace kestrava::journal;

namespace {

const QString DASH = QStringLiteral("\u2014");

TradeRecord option_trade(trade::OptionLegList legs)
{
    TradeRecord t;
    t.asset_type = "option";
    t.option_legs = std::move(legs);
    return t;
}

// An exit price marks the leg as closed for the size text; leaving it empty keeps the leg open.
trade::OptionLegRecord leg(double strike, const char* expiration, int contracts = 1, std::optional<double> exit = {})
{
    return test_support::option_leg("buy", contracts, "call", strike, expiration, 1.0, exit);
}

}  // namespace

TEST(JournalDisplay, MoneyPriceAndSignedTexts)
{
    struct Case {
        std::optional<double> value;
        const char* money;
        const char* signed_text;
        const char* price;
    };
    // Negative zero loses its sign as money but keeps it as a price, while -0.004 keeps its minus
    // even though it prints as zero. 0.125 is an exact tie and goes to the even digit, 0.12; 2.675
    // is stored slightly below its decimal value, so it gives 2.67.
    const Case cases[] = {
        {std::nullopt, "\u2014", "\u2014", "\u2014"},
        {0.0, "$0.00", "+$0.00", "0.00"},
        {-0.0, "$0.00", "+$0.00", "-0.00"},
        {-0.004, "-$0.00", "-$0.00", "-0.00"},
        {999999.995, "$999,999.99", "+$999,999.99", "999999.99"},
        {-1234.5, "-$1,234.50", "-$1,234.50", "-1234.50"},
        {1500.0, "$1,500.00", "+$1,500.00", "1500.00"},
        {1234567.891, "$1,234,567.89", "+$1,234,567.89", "1234567.89"},
        {0.125, "$0.12", "+$0.12", "0.12"},
        {2.675, "$2.67", "+$2.67", "2.67"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        // The dash takes several bytes in UTF-8, so the expected text must be decoded before
        // comparing.
        EXPECT_EQ(fmt_money(c.value), QString::fromUtf8(c.money));
        EXPECT_EQ(signed_money(c.value), QString::fromUtf8(c.signed_text));
        EXPECT_EQ(fmt_price(c.value), QString::fromUtf8(c.price));
    }
    EXPECT_EQ(fmt_money(base::safe_float(Json("12"))), "$12.00");
}

TEST(JournalDisplay, AsFloatReadsLooseValues)
{
    // Text must be a bare number: a currency sign, thousands comma or percent sign makes the whole
    // value absent. The word "nan" is also absent, though "inf" below is accepted.
    for (const Json& none : {Json(), Json(""), Json("   "), Json("$12"), Json("1,000"), Json("5%"), Json("nan"),
                             Json::array({1}), Json::object()}) {
        EXPECT_FALSE(base::safe_float(none).has_value()) << none.dump();
    }
    EXPECT_EQ(base::safe_float(Json(" 7 ")), 7.0);
    EXPECT_EQ(base::safe_float(Json("1_000")), 1000.0);
    EXPECT_EQ(base::safe_float(Json("inf")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(base::safe_float(Json(true)), 1.0);
    EXPECT_EQ(base::safe_float(Json(false)), 0.0);
    EXPECT_EQ(base::safe_float(Json(0)), 0.0);
}

TEST(JournalDisplay, PercentTexts)
{
    // The value is already in percent: 12.5 gives 12.50, with no scaling by 100.
    EXPECT_EQ(fmt_percent(Json("12.5")), "+12.50%");
    EXPECT_EQ(fmt_percent(Json(0)), "+0.00%");
    EXPECT_EQ(fmt_percent(Json(-0.001)), "-0.00%");
    EXPECT_EQ(fmt_percent(Json("abc")), DASH);
    EXPECT_EQ(fmt_percent(Json(std::numeric_limits<double>::infinity())), "+inf%");
    EXPECT_EQ(fmt_percent_plain(Json(12.5)), "12.50%");
    EXPECT_EQ(fmt_percent_plain(Json(-3)), "-3.00%");
}

TEST(JournalDisplay, StatusLabels)
{
    EXPECT_EQ(status_label(QString()), "Active");
    EXPECT_EQ(status_label("Open"), "Active");
    EXPECT_EQ(status_label("watch list"), "Watchlist");
    EXPECT_EQ(status_label("Completed"), "Closed");
    // A status outside the known ones keeps its words, with each capitalised.
    EXPECT_EQ(status_label("on hold"), "On Hold");
}

TEST(JournalDisplay, SizeTexts)
{
    TradeRecord s;
    s.asset_type = "stock";
    EXPECT_EQ(trade_size_text(s), DASH);
    s.stock_quantity = 100;
    s.stock_position_side = "SHORT";
    EXPECT_EQ(trade_size_text(s), "100 sh short");
    // With no side given, the minus of the quantity is dropped and no direction is shown.
    s.stock_position_side = "";
    s.stock_quantity = -50;
    EXPECT_EQ(trade_size_text(s), "50 sh");

    // Open legs alone are summed while there are some: 2 + 3 = 5, leaving out the closed leg of 5.
    // With every leg closed, as in the next check, all are summed: 1 + 1 = 2.
    EXPECT_EQ(trade_size_text(option_trade({leg(100, "", 2), leg(100, "", 3), leg(100, "", 5, 1.0)})), "5 contracts");
    EXPECT_EQ(trade_size_text(option_trade({leg(100, "", 1, 1.0), leg(100, "", 1, 1.0)})), "2 contracts");
    EXPECT_EQ(trade_size_text(option_trade({leg(100, "", 1)})), "1 contract");
    EXPECT_EQ(trade_size_text(option_trade({})), DASH);
    TradeRecord other;
    other.asset_type = "crypto";
    EXPECT_EQ(trade_size_text(other), DASH);
}

TEST(JournalDisplay, SpotLookups)
{
    TradeRecord t;
    // A blank spot price falls through to the next key, but a zero there is a real price and not a
    // missing one.
    t.live_snapshot = {{"spot_price", ""}, {"last_price", 0}};
    EXPECT_EQ(stock_live_spot(t), 0.0);
    t.live_snapshot = {{"spot_price", "n/a"}, {"regular_market_price", "101.5"}};
    EXPECT_EQ(stock_live_spot(t), 101.5);
    // An emptied live snapshot makes the lookup fall back to the entry snapshot.
    t.live_snapshot = Json::object();
    t.entry_snapshot = {{"last_close", 99}};
    EXPECT_EQ(current_spot(t), 99.0);

    TradeRecord o = option_trade({});
    EXPECT_FALSE(entry_spot(o).has_value());

    TradeRecord closed;
    closed.asset_type = "stock";
    closed.stock_exit_price = 12.0;
    closed.status = "closed";
    EXPECT_EQ(close_spot(closed), 12.0);
    // The exit price stays set; the status alone decides whether it counts as the closing spot.
    closed.status = "active";
    EXPECT_FALSE(close_spot(closed).has_value());
}

TEST(JournalDisplay, ExpirationAndStrikeTexts)
{
    EXPECT_EQ(trade_expiration_text(
                  option_trade({leg(1, "2025-01-17"), leg(1, " 2024-12-20 "), leg(1, ""), leg(1, "2025-01-17")})),
              "2024-12-20, 2025-01-17");
    EXPECT_EQ(trade_expiration_text(option_trade({leg(1, ""), leg(1, " ")})), DASH);
    // Strikes are ordered as numbers, since as text "100.00" would come before "95.00". 100.004
    // and 100.001 both print as 100.00 and appear once.
    EXPECT_EQ(trade_strikes_text(option_trade({leg(105, ""), leg(95, ""), leg(100.004, ""), leg(100.001, "")})),
              "95.00 / 100.00 / 105.00");
    EXPECT_EQ(trade_strikes_text(option_trade({leg(90, "", 1, 1.0), leg(80, "", 1, 1.0)})), "80.00 / 90.00");
}

TEST(JournalDisplay, TradePlanRows)
{
    TradeRecord t;
    EXPECT_TRUE(trade_plan_builder_summary(t).empty());
    // The mode is matched despite its blanks and capitals. A zero risk still earns a row, whereas
    // the blank group label and the title give none.
    t.thesis_payload = {{"portfolio_trade_plan_objective_mode", " Profit_Target "},
                        {"portfolio_trade_plan_objective_value", 500},
                        {"portfolio_ticker_target_budget", 200},
                        {"portfolio_trade_plan_max_risk", 0},
                        {"portfolio_ticker_allocation_pct", 12.5},
                        {"trade_plan_group_label", "   "},
                        {"portfolio_trade_plan_title", "Skipped"}};
    using Row = std::pair<QString, QString>;
    const std::vector<Row> expected = {{"Plan Max Risk", "$0.00"},
                                       {"Plan Profit Target", "$500.00"},
                                       {"Ticker Allocation", "12.50%"},
                                       {"Ticker Profit Target", "$200.00"}};
    EXPECT_EQ(trade_plan_builder_summary(t), expected);
    // Without a mode there is one row fewer, and the ticker budget of 200 is labelled as a risk
    // target instead of a profit target.
    t.thesis_payload["portfolio_trade_plan_objective_mode"] = "";
    const auto rows = trade_plan_builder_summary(t);
    // Must stop the test on a wrong size, because the next line indexes the third row.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], Row("Ticker Max Risk Target", "$200.00"));
}

TEST(JournalDisplay, StockPosition)
{
    TradeRecord t;
    t.asset_type = "stock";
    t.stock_quantity = 100;
    t.status = "closed";
    // The flag makes a closed trade count as zero; without it the same trade still reports its 100
    // shares.
    EXPECT_EQ(stock_signed_quantity(t, true), 0.0);
    EXPECT_EQ(stock_signed_quantity(t), 100.0);
    t.stock_position_side = "Short";
    EXPECT_EQ(stock_signed_quantity(t), -100.0);
    t.stock_position_side = "sell";
    EXPECT_EQ(stock_signed_quantity(t), -100.0);
    t.stock_quantity.reset();
    EXPECT_EQ(stock_signed_quantity(t), 0.0);

    // The flat band includes its edge of 0.000001 on both sides; 0.0000011 is already a position.
    // Quantities print with six significant digits, so 1234567 becomes 1.23457e+06.
    EXPECT_EQ(stock_position_text(0.000001), "Flat");
    EXPECT_EQ(stock_position_text(-0.000001), "Flat");
    EXPECT_EQ(stock_position_text(0.0000011), "Long 1.1e-06 sh");
    EXPECT_EQ(stock_position_text(-12.5), "Short 12.5 sh");
    EXPECT_EQ(stock_position_text(1234567), "Long 1.23457e+06 sh");
}
