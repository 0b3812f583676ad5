// Worked numbers and edge cases of the P/L rules, the report figures and the settlement notes
// that the module tests leave out: short stock, sold options, partially closed structures,
// missing values kept out of sums, and texts compared byte for byte.
#include "kestrava/reports/csv_export.h"
#include "kestrava/reports/csv_writer.h"
#include "kestrava/reports/journal_quality.h"
#include "kestrava/reports/report_data.h"
#include "kestrava/reports/report_groups.h"
#include "kestrava/reports/trade_audit.h"
#include "trade/trade_pl.h"

#include "report_test_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrava;

using trade::fmt_month;
using trade::TradeRecord;

using report_fixtures::journal_trade;
using report_fixtures::report_json;

namespace {

// Prices are passed as Json rather than double so that null can stand for a missing one. A leg
// without an exit price is an open leg.
Json leg_dict(const char* side, int contracts, const char* right, double strike, Json entry, Json exit = nullptr)
{
    return {{"side", side},      {"contracts", contracts},     {"right", right},
            {"strike", strike},  {"expiration", "2025-01-17"}, {"entry_price", entry},
            {"exit_price", exit}};
}

// Each case goes through both realized_pl and open_pl, so a trade that should have one figure is
// also checked for not having the other.
TEST(PlReview, WholeTradeFiguresFromStoredRecords)
{
    // An empty optional means that the function must return no value, which is different from
    // returning 0.0.
    struct Case {
        const char* name;
        Json fields;
        std::optional<double> realized;
        std::optional<double> open;
    };
    // Short stock earns entry minus price: (50 - 45) * 10 - 1 = 49 open, and (50 - 55) * 10 - 2 =
    // -52 closed. The stock without a side is taken as long: (12.5 - 10) * 100 = 250. The sold put
    // gives (2.0 - 0.5) * 3 * 100 - 1.95 = 448.05. In the condor the put legs bring 150 - 80 and
    // the call legs 80 - 30, so 120 - 2.6 = 117.4. The spread gives -400 + 250 - 2.6 = -152.6.
    const Case cases[] = {
        {"short stock open, fees once",
         {{"status", "active"},
          {"asset_type", "stock"},
          {"stock_position_side", "short"},
          {"stock_quantity", 10},
          {"stock_entry_price", 50.0},
          {"fees", 1.0},
          {"live_snapshot", {{"spot_price", 45.0}}}},
         std::nullopt,
         49.0},
        {"short stock closed at a loss",
         {{"status", "Closed"},
          {"asset_type", "stock"},
          {"stock_position_side", "Short"},
          {"stock_quantity", 10},
          {"stock_entry_price", 50.0},
          {"stock_exit_price", 55.0},
          {"fees", 2.0}},
         -52.0,
         std::nullopt},
        {"fees none reads as zero",
         {{"status", "closed"},
          {"asset_type", "stock"},
          {"stock_quantity", 100},
          {"stock_entry_price", 10.0},
          {"stock_exit_price", 12.5},
          {"fees", nullptr}},
         250.0,
         std::nullopt},
        {"sold put open against its mark, multiplier 100",
         {{"status", "active"},
          {"asset_type", "option"},
          {"option_legs", Json::array({leg_dict("sell", 3, "put", 95, 2.0)})},
          {"fees", 1.95},
          {"live_snapshot", {{"option_marks", Json::array({0.5})}}}},
         std::nullopt,
         448.05},
        // Iron condor with the put side closed and the call side open: the closed legs count with
        // their realized amounts inside the open P/L; fees once for the whole structure.
        {"partially closed condor",
         {{"status", "active"},
          {"asset_type", "option"},
          {"option_legs",
           Json::array({leg_dict("sell", 1, "put", 95, 2.0, 0.5), leg_dict("buy", 1, "put", 90, 1.0, 0.2),
                        leg_dict("sell", 1, "call", 110, 1.5), leg_dict("buy", 1, "call", 115, 0.5)})},
          {"fees", 2.6},
          {"live_snapshot", {{"option_marks", Json::array({nullptr, nullptr, 0.7, 0.2})}}}},
         std::nullopt,
         117.4},
        {"closed condor with an open leg has no realized P/L",
         {{"status", "done"},
          {"asset_type", "option"},
          {"option_legs",
           Json::array({leg_dict("sell", 1, "put", 95, 2.0, 0.5), leg_dict("sell", 1, "call", 110, 1.5)})}},
         std::nullopt,
         std::nullopt},
        {"closed spread, sold leg gains below entry",
         {{"status", "completed"},
          {"asset_type", "option"},
          {"option_legs",
           Json::array({leg_dict("buy", 2, "call", 100, 3.0, 1.0), leg_dict("sell", 2, "call", 105, 1.5, 0.25)})},
          {"fees", 2.6}},
         -152.6,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const TradeRecord t = journal_trade(c.fields);
        const auto realized = trade::realized_pl(t);
        const auto open = trade::open_pl(t);
        // Presence is asserted before the values are read, because dereferencing an empty optional
        // is undefined. A failed ASSERT leaves the whole test, so the cases after it do not run;
        // the name tells which one stopped it.
        ASSERT_EQ(realized.has_value(), c.realized.has_value()) << c.name;
        ASSERT_EQ(open.has_value(), c.open.has_value()) << c.name;
        if (c.realized) {
            // The tolerance is needed because amounts such as 448.05 have no exact binary form.
            EXPECT_NEAR(*realized, *c.realized, 1e-9) << c.name;
        }
        if (c.open) {
            EXPECT_NEAR(*open, *c.open, 1e-9) << c.name;
        }
    }
}

TEST(PlReview, StoredMarkWinsOverEstimateAndClosedLegHasNone)
{
    // An open call whose stored positional mark is 0.0: zero is a mark, not a missing one.
    TradeRecord t = journal_trade({{"status", "active"},
                                   {"asset_type", "option"},
                                   {"symbol", "AAPL"},
                                   {"option_legs", Json::array({leg_dict("buy", 1, "call", 100, 5.0)})},
                                   {"live_snapshot", {{"option_marks", Json::array({0.0})}, {"spot_price", 120.0}}},
                                   {"entry_snapshot", {{"spot_price", 102.0}}}});
    EXPECT_EQ(trade::option_marks(t), (std::vector<std::optional<double>>{0.0}));
    EXPECT_EQ(trade::option_leg_mark(t, t.option_legs[0], 0), 0.0);
    // (0.0 - 5.0) * 100 = -500. If the zero mark were taken as missing, the estimate would step in
    // and give the 1800 seen further down.
    EXPECT_EQ(trade::open_pl(t), -500.0);
    // Without the stored mark the estimate applies: intrinsic 20 + extrinsic 3.
    t.live_snapshot.erase("option_marks");
    // The spot of 120 puts the call 20 above its strike of 100. At entry the spot was 102, so 2 of
    // the 5.0 paid were intrinsic and the other 3 are carried over as extrinsic: 20 + 3 = 23, and
    // (23 - 5) * 100 = 1800.
    EXPECT_EQ(trade::option_marks(t), (std::vector<std::optional<double>>{23.0}));
    EXPECT_EQ(trade::open_pl(t), 1800.0);
}

TEST(PlReview, MonthLabelIsTheWrittenMonth)
{
    EXPECT_EQ(fmt_month("2024-03-31T23:30:00Z"), QStringLiteral("2024-03"));
    // In UTC this moment is already 1 April, 04:30. The label must stay in March, so the date may
    // not be converted before the month is taken.
    EXPECT_EQ(fmt_month("2024-03-31T23:30:00-05:00"), QStringLiteral("2024-03"));
    EXPECT_EQ(fmt_month("20240305"), QStringLiteral("2024-03"));
    // A compact date without dashes is accepted, but a year and month without a day does not count
    // as a date.
    EXPECT_EQ(fmt_month("2024-03"), QStringLiteral("Unknown"));
}

TEST(PlReview, ReportLeavesUnknownFiguresOutOfSumsAndDenominators)
{
    std::vector<TradeRecord> trades;
    trades.push_back(report_fixtures::closed_stock(50.0, "AAA"));
    trades.push_back(report_fixtures::closed_stock(-20.0, "BBB"));
    // Closed without exit price: counts as closed, but in no sum or denominator.
    trades.push_back(journal_trade({{"symbol", "CCC"},
                                    {"status", "closed"},
                                    {"asset_type", "stock"},
                                    {"closed_at", "2024-03-07T10:00:00Z"},
                                    {"stock_quantity", 1.0},
                                    {"stock_entry_price", 1.0}}));
    // A pending trade: no status count, but its open P/L joins open_pl.
    trades.push_back(report_fixtures::open_stock(7.5, "DDD", "pending"));
    const Json report = report_json(trades);
    const Json& s = report["summary"];
    // The trade without an exit price is included here, which is why this count is larger than the
    // denominator of the rates below.
    EXPECT_EQ(s["closed_trades"], 3);
    // "pending" is not folded into active, even though the trade's 7.5 is part of the open sum.
    EXPECT_EQ(s["active_trades"], 0);
    EXPECT_EQ(s["realized_pl"], 30.0);
    EXPECT_EQ(s["open_pl"], 7.5);
    EXPECT_EQ(s["known_total_pl"], 37.5);
    // One win out of two known results. Counting CCC as well would give a third instead of a half.
    EXPECT_EQ(s["win_rate"], 50.0);
    EXPECT_EQ(s["average_win"], 50.0);
    EXPECT_EQ(s["average_loss"], -20.0);
    // 30 over two known results is 15, the same as 0.5 * 50 + 0.5 * -20.
    EXPECT_EQ(s["expectancy"], 15.0);
    // The three closed trades share March 2024, and the pending one adds no month. CCC raises the
    // trade count of the row but is neither a win nor a loss, so wins and losses need not add up
    // to trades.
    ASSERT_EQ(report["monthly_rows"].size(), 1u);
    EXPECT_EQ(report["monthly_rows"][0]["trades"], 3);
    EXPECT_EQ(report["monthly_rows"][0]["wins"], 1);
    EXPECT_EQ(report["monthly_rows"][0]["losses"], 1);
    EXPECT_EQ(report["monthly_rows"][0]["realized_pl"], 30.0);
    // Only open values: realized stays the integer 0, known total is a real.
    const Json open_only = report_json({report_fixtures::open_stock(2.0)})["summary"];
    // The number type carries meaning: an integer zero says that no value was summed, while a real
    // zero is an actual result.
    EXPECT_TRUE(open_only["realized_pl"].is_number_integer());
    EXPECT_TRUE(open_only["known_total_pl"].is_number_float());
    EXPECT_EQ(open_only["known_total_pl"], 2.0);
    // Two wins out of three known values, unrounded.
    const Json two_of_three = report_json({report_fixtures::closed_stock(1.0), report_fixtures::closed_stock(2.0),
                                           report_fixtures::closed_stock(-1.0)})["summary"];
    EXPECT_EQ(two_of_three["win_rate"].get<double>(), 2.0 / 3.0 * 100.0);
}

TEST(PlReview, GroupWithoutResultsSortsBetweenGainsAndLosses)
{
    // The input order differs from the expected one, so the rows can come out right only through
    // sorting.
    std::vector<TradeRecord> trades;
    trades.push_back(report_fixtures::closed_stock(-5.0, "LOSS"));
    trades.push_back(report_fixtures::open_stock(3.0, "OPEN"));
    trades.push_back(report_fixtures::closed_stock(5.0, "GAIN"));
    const Json rows = rows_to_json(group_performance(trades, symbol_group_key));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["name"], "GAIN");
    EXPECT_EQ(rows[1]["name"], "OPEN");
    // With no closed trade the group ranks by a realized sum of 0, between 5 and -5. Its open gain
    // of 3.0 has no influence on the order or on this figure.
    EXPECT_TRUE(rows[1]["realized_pl"].is_number_integer());
    EXPECT_TRUE(rows[1]["win_rate"].is_null());
    EXPECT_TRUE(rows[1]["avg_pl"].is_null());
    EXPECT_EQ(rows[2]["name"], "LOSS");
}

// Checks the export rows as JSON values first and then one cell as text, since the type of a
// number decides how it is written.
TEST(PlReview, TradeExportStatusTagsAndFigures)
{
    const TradeRecord open = journal_trade({{"trade_id", "t1"},
                                            {"status", "  Open "},
                                            {"asset_type", "stock"},
                                            {"thesis_tags", Json::array({"momentum", "earnings"})},
                                            {"stock_quantity", 100.0},
                                            {"stock_entry_price", 10.0},
                                            {"live_snapshot", {{"spot_price", 11.0}}}});
    const TradeRecord watch = journal_trade({{"trade_id", "t2"}, {"status", "Watch List"}, {"asset_type", "stock"}});
    const auto rows = trade_export_rows({open, watch});
    ASSERT_EQ(rows.size(), 2u);
    // The stored status has outer blanks and a capital letter and uses another word; the export
    // carries the normalized name.
    EXPECT_EQ(rows[0]["status"], "active");
    EXPECT_EQ(rows[0]["thesis_tags"], "momentum; earnings");
    EXPECT_TRUE(rows[0]["realized_pl"].is_null());
    EXPECT_EQ(rows[0]["open_pl"], 100.0);
    // With no realized amount, the known P/L is the open one alone: (11 - 10) * 100 = 100.
    EXPECT_EQ(rows[0]["known_pl"], 100.0);
    // A whole quantity held as a real keeps its ".0" in the text, so turning it into an integer on
    // the way would change the exported bytes.
    EXPECT_EQ(csv_cell_text(rows[0]["stock_quantity"]), "100.0");
    EXPECT_EQ(rows[1]["status"], "watchlist");
    // A trade without tags gives an empty text, whereas a missing amount gives null.
    EXPECT_EQ(rows[1]["thesis_tags"], "");
}

}  // namespace
