/*
 * Checks the report from its arithmetic up to the finished JSON: the compensated sums, the
 * summary, the month rows, the ranked lists, and the grouping by symbol and tag. Most tests build
 * stock trades with a chosen P/L, run them through the whole report and read the figures back.
 * Throughout, an unknown result is kept apart from a result of zero, and an integer zero from a
 * real one. Several comparisons of doubles are exact on purpose, because the way a sum is formed
 * shows in its last digit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "kestrava/reports/report_data.h"
#include "kestrava/reports/report_groups.h"
#include "base/report_math.h"
#include "trade/trade_pl.h"
#include "report_test_fixtures.h"
#include "support/scoped_env.h"

using report_fixtures::closed_stock;
using report_fixtures::journal_trade;
using report_fixtures::open_stock;
using report_fixtures::report_json;
using trade::TradeRecord;

namespace {

// Returns a reference into the report passed in. A caller that passes a temporary must copy the
// result into a Json value, as the tests below do; a reference is fine only while a named report
// is alive.
const Json& summary_of(const Json& report)
{
    return report.at("summary");
}

}  // namespace

TEST(ReportMath, NeumaierSumOfTenTenthsIsExactlyOne)
{
    // Adding 0.1 ten times in plain doubles ends at 0.9999999999999999; the carried correction
    // brings back the lost part.
    EXPECT_EQ(base::neumaier_sum(std::vector<double>(10, 0.1)), 1.0);
    // The 1.0 is too small to change 1e100 and survives only in the correction. Plain addition
    // would return 0.0.
    EXPECT_EQ(base::neumaier_sum({1e100, 1.0, -1e100}), 1.0);
    EXPECT_TRUE(base::report_sum({}).is_number_integer());
    EXPECT_TRUE(base::report_mean({}).is_null());
}

TEST(ReportMath, InfiniteValuesKeepEachSumsOwnEdge)
{
    // Both share one accumulator; the report sum drops a non-finite correction, the trade mean
    // adds it.
    const double inf = std::numeric_limits<double>::infinity();
    // After inf + 1.0 the correction is inf - inf, which is NaN. Adding it would spoil the sum, so
    // it is dropped here.
    EXPECT_EQ(base::neumaier_sum({inf, 1.0}), inf);
    EXPECT_EQ(base::neumaier_sum({1e308, 1e308}), inf);
    EXPECT_TRUE(std::isnan(*trade::avg_values({inf, 1.0})));
    // The two finite values overflow to inf and leave a correction of -inf. The mean adds it, and
    // inf - inf is NaN.
    EXPECT_TRUE(std::isnan(*trade::avg_values({1e308, 1e308})));
    // For finite input the two paths must agree to the last bit.
    EXPECT_EQ(*trade::avg_values({0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}),
              base::neumaier_sum(std::vector<double>(10, 0.1)) / 10.0);
}

TEST(ReportData, EmptyJournalGivesIntegerZeroSumsAndNoneMeans)
{
    const Json report = report_json({});
    std::vector<std::string> keys;
    for (auto it = report.begin(); it != report.end(); ++it) {
        keys.push_back(it.key());
    }
    // Iteration yields the keys in the order they were inserted, so this also pins the order of
    // the sections, not just their presence.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"summary", "monthly_rows", "strategy_rows", "symbol_rows", "tag_rows",
                                        "journal_quality", "option_rows", "audit_rows", "top_winners", "top_losers"}));
    const Json& summary = summary_of(report);
    // Comparing the dump catches a change of type too: a real zero would print as 0.0, and means
    // without any value must print as null.
    EXPECT_EQ(summary.dump(),
              R"({"total_trades":0,"active_trades":0,"watchlist_trades":0,"closed_trades":0,"stock_trades":0,)"
              R"("option_trades":0,"realized_pl":0,"open_pl":0,"known_total_pl":0,"win_rate":null,)"
              R"("average_win":null,"average_loss":null,"expectancy":null,"average_hold_days":null,"symbols":0})");
    EXPECT_TRUE(summary["realized_pl"].is_number_integer());
    EXPECT_TRUE(summary["known_total_pl"].is_number_integer());
    EXPECT_TRUE(report["monthly_rows"].empty());
    EXPECT_TRUE(report["top_winners"].empty());
    EXPECT_TRUE(report["top_losers"].empty());
}

TEST(ReportData, WinRateAveragesAndExpectancy)
{
    // Taking away the exit price leaves a trade that is still closed but whose result is unknown.
    TradeRecord unknown = closed_stock(0.0);
    unknown.stock_exit_price.reset();  // realized P/L none
    const Json summary = summary_of(report_json({closed_stock(50.0), closed_stock(-20.0), unknown}));
    EXPECT_EQ(summary["closed_trades"], 3);
    EXPECT_EQ(summary["realized_pl"].get<double>(), 30.0);
    EXPECT_TRUE(summary["realized_pl"].is_number_float());
    EXPECT_EQ(summary["win_rate"].get<double>(), 50.0);
    EXPECT_EQ(summary["average_win"].get<double>(), 50.0);
    EXPECT_EQ(summary["average_loss"].get<double>(), -20.0);
    // (50 - 20) / 2 = 15. Dividing by all three closed trades would give 10.
    EXPECT_EQ(summary["expectancy"].get<double>(), 15.0);
    EXPECT_EQ(summary["known_total_pl"].get<double>(), 30.0);
    EXPECT_TRUE(summary["known_total_pl"].is_number_float());

    const Json two_of_three = summary_of(report_json({closed_stock(5), closed_stock(7), closed_stock(-1)}));
    EXPECT_EQ(two_of_three["win_rate"].get<double>(), 2.0 / 3.0 * 100.0);
    const Json all_wins = summary_of(report_json({closed_stock(5), closed_stock(7), closed_stock(1)}));
    EXPECT_EQ(all_wins["win_rate"].get<double>(), 100.0);
}

// A known zero belongs in the denominator, so the win rate is 0 / 1 = 0.0 rather than null. It is
// neither a win nor a loss, so both averages have nothing to average and stay null.
TEST(ReportData, ZeroResultCountsInDenominatorsOnly)
{
    const Json report = report_json({closed_stock(0.0)});
    const Json& summary = summary_of(report);
    EXPECT_EQ(summary["win_rate"].get<double>(), 0.0);
    EXPECT_EQ(summary["expectancy"].get<double>(), 0.0);
    EXPECT_TRUE(summary["average_win"].is_null());
    EXPECT_TRUE(summary["average_loss"].is_null());
    EXPECT_EQ(report["monthly_rows"].dump(),
              R"([{"month":"2024-03","trades":1,"wins":0,"losses":0,"realized_pl":0.0}])");
}

TEST(ReportData, TenTenthsSumExactlyInSummaryButPlainlyInMonthRow)
{
    std::vector<TradeRecord> trades(10, closed_stock(0.1));
    const Json report = report_json(trades);
    EXPECT_EQ(report["summary"]["realized_pl"].get<double>(), 1.0);
    ASSERT_EQ(report["monthly_rows"].size(), 1u);
    // The month row adds its values one by one without correction, while the summary uses the
    // compensated sum. Sharing one routine between them would break one of these two exact values.
    EXPECT_EQ(report["monthly_rows"][0]["realized_pl"].get<double>(), 0.9999999999999999);
    EXPECT_EQ(report["monthly_rows"][0]["trades"], 10);
    EXPECT_EQ(report["monthly_rows"][0]["wins"], 10);
}

TEST(ReportData, MonthRowsNewestFirstWithUnknownOnTop)
{
    TradeRecord no_close = closed_stock(3.0);
    // With an empty closing date the month is taken from the opening date, here November 2023.
    no_close.closed_at.clear();
    no_close.opened_at = QStringLiteral("2023-11-20T09:00:00Z");
    TradeRecord unparsable = closed_stock(-4.0);
    // A closing date that is present but unreadable does not fall back to the opening date; the
    // trade goes under "Unknown".
    unparsable.closed_at = QStringLiteral("not a date");
    const Json report = report_json({closed_stock(1.0, "A", "2024-03-31T23:30:00Z"), no_close, unparsable,
                                     closed_stock(2.0, "B", "2024-05-01T00:00:00Z")});
    std::vector<std::string> months;
    for (const Json& row : report["monthly_rows"]) {
        months.push_back(row["month"].get<std::string>());
    }
    EXPECT_EQ(months, (std::vector<std::string>{"Unknown", "2024-05", "2024-03", "2023-11"}));
    EXPECT_EQ(report["monthly_rows"][0]["losses"], 1);
}

TEST(ReportData, AverageHoldCountsATradeEnteredAndClosedHere)
{
    // The entry form writes opened_at in local time without an offset; the journal's close
    // actions write closed_at in UTC.
    TradeRecord entered = closed_stock(5.0, "ENT", "2024-03-06T02:30:00Z");
    // From 14:30 UTC on 4 March to 02:30 UTC on 6 March is 36 hours, or 1.5 days. Reading the
    // opening time as UTC would give 41 hours.
    entered.opened_at = QStringLiteral("2024-03-04T09:30:00");  // 14:30 UTC
    TradeRecord stamped = closed_stock(1.0);                    // 2024-01-02T15:00Z to 2024-03-05T10:00Z
    // Declared outside the block so that the figures outlive the changed time zone.
    Json summary;
    {
        ScopedEnv env;
        env.set("TZ", "America/New_York");
        // The C library takes up a changed TZ when tzset() runs, so it is called before the report
        // is built and again once the block has ended.
        tzset();
        summary = summary_of(report_json({entered, stamped}));
    }
    tzset();
    // From 2 January to 5 March 2024 is 63 days, with 29 in February, and the close is 5 hours
    // earlier in the day than the opening.
    const double stamped_days = (63.0 * 24.0 - 5.0) / 24.0;
    EXPECT_NEAR(summary["average_hold_days"].get<double>(), (1.5 + stamped_days) / 2.0, 1e-12);
}

TEST(ReportData, StatusCountsFollowNormalizedStatus)
{
    TradeRecord done = closed_stock(10.0);
    done.status = QStringLiteral("Done");
    TradeRecord pending = open_stock(7.0, "PND", "pending");
    const Json summary = summary_of(report_json({done, pending, open_stock(3.0, "W", "watchlist")}));
    EXPECT_EQ(summary["total_trades"], 3);
    EXPECT_EQ(summary["closed_trades"], 1);
    // The pending trade is in the total but in none of the three status counts, so those add up to
    // 2 out of 3.
    EXPECT_EQ(summary["active_trades"], 0);
    EXPECT_EQ(summary["watchlist_trades"], 1);
    EXPECT_EQ(summary["stock_trades"], 3);
    // Open P/L is summed whatever the status: 7 from the pending trade and 3 from the watchlist
    // one. The realized 10 makes the known total 20.
    EXPECT_EQ(summary["open_pl"].get<double>(), 10.0);
    EXPECT_EQ(summary["known_total_pl"].get<double>(), 20.0);
}

TEST(ReportData, SymbolsCountDistinctNonEmptyTexts)
{
    const Json summary = summary_of(
        report_json({closed_stock(1, "AAA"), closed_stock(2, "AAA"), closed_stock(3, ""), closed_stock(4, "BBB")}));
    // AAA counts once although it occurs twice, and the empty symbol is not counted.
    EXPECT_EQ(summary["symbols"], 2);
}

TEST(ReportData, RankedListsHoldTenRowsAndKeepTiesInInputOrder)
{
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 12; ++i) {
        // The results run from -40 for S0 to 70 for S11, except that S3 and S7 are both set to
        // 5.0. With OPEN there are thirteen trades, so each list has to cut three.
        trades.push_back(closed_stock(i == 3 || i == 7 ? 5.0 : i * 10.0 - 40.0, QStringLiteral("S%1").arg(i)));
    }
    trades.push_back(open_stock(1000.0, "OPEN", "watchlist"));
    const Json report = report_json(trades);
    ASSERT_EQ(report["top_winners"].size(), 10u);
    ASSERT_EQ(report["top_losers"].size(), 10u);
    // Ranking uses the known P/L, so an open gain of 1000 on a watchlist trade comes ahead of the
    // realized results.
    EXPECT_EQ(report["top_winners"][0]["symbol"], "OPEN");
    EXPECT_EQ(report["top_winners"][0]["status"], "watchlist");
    EXPECT_EQ(report["top_winners"][0]["closed_at"], "");
    EXPECT_EQ(report["top_losers"][0]["symbol"], "S0");

    // Gives the index of the first row with the symbol, or -1. The cast keeps both return
    // statements at int, which the deduced return type requires.
    auto position = [](const Json& rows, const std::string& symbol) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]["symbol"] == symbol) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    // S3 and S7 share 5.0: S3 comes first in both directions.
    EXPECT_LT(position(report["top_winners"], "S3"), position(report["top_winners"], "S7"));
    // Reversing the winners to get the losers would put S7 before S3; the second list needs a
    // stable order of its own.
    EXPECT_LT(position(report["top_losers"], "S3"), position(report["top_losers"], "S7"));
    const Json& row = report["top_winners"][0];
    std::vector<std::string> keys;
    for (auto it = row.begin(); it != row.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"trade_id", "symbol", "status", "strategy", "pl", "opened_at", "closed_at"}));
}

TEST(ReportGroups, SortByRealizedThenTradesAndKeepFirstMetOrder)
{
    std::vector<TradeRecord> trades{
        closed_stock(-5.0, "LOSS"), open_stock(1.0, "OPENONLY"), closed_stock(100.0, "ONE"),
        closed_stock(60.0, "TWO"),  closed_stock(40.0, "TWO"),   closed_stock(100.0, "THREE"),
    };
    const Json rows = kestrava::rows_to_json(kestrava::group_performance(trades, kestrava::symbol_group_key));
    std::vector<std::string> names;
    for (const Json& row : rows) {
        names.push_back(row["name"].get<std::string>());
    }
    // TWO, ONE and THREE all realize 100. TWO leads because it has two trades, and the other two
    // stay in the order they were first met.
    EXPECT_EQ(names, (std::vector<std::string>{"TWO", "ONE", "THREE", "OPENONLY", "LOSS"}));
    const Json& open_only = rows[3];
    EXPECT_TRUE(open_only["realized_pl"].is_number_integer());
    EXPECT_TRUE(open_only["win_rate"].is_null());
    EXPECT_TRUE(open_only["avg_pl"].is_null());
    EXPECT_EQ(open_only["active"], 1);
}

TEST(ReportGroups, WinRateAndAverageCountZeroButNotUnknown)
{
    TradeRecord unknown = closed_stock(0.0, "G");
    unknown.stock_exit_price.reset();
    const Json rows = kestrava::rows_to_json(kestrava::group_performance(
        {closed_stock(40.0, "G"), closed_stock(0.0, "G"), unknown, closed_stock(1.0, "")}, kestrava::symbol_group_key));
    // Three trades, but two known results: one win in two is 50.0, and 40 / 2 = 20.0. The group
    // without a symbol follows under the name "Unknown".
    EXPECT_EQ(
        rows[0].dump(),
        R"({"name":"G","trades":3,"active":0,"watchlist":0,"closed":3,"realized_pl":40.0,"win_rate":50.0,"avg_pl":20.0})");
    EXPECT_EQ(rows[1]["name"], "Unknown");
}

TEST(ReportGroups, TagRowsCountEachTagAndSortByTrades)
{
    TradeRecord a = closed_stock(10.0);
    a.thesis_tags = {QStringLiteral("momentum"), QStringLiteral("earnings")};
    TradeRecord b = open_stock(1.0);
    // Tags are trimmed before counting, so this one joins the "earnings" of the first trade, and
    // the blank one makes no row.
    b.thesis_tags = {QStringLiteral(" earnings "), QStringLiteral("  ")};
    TradeRecord untagged = closed_stock(99.0);
    const Json rows = kestrava::rows_to_json(kestrava::tag_rows({a, b, untagged}));
    ASSERT_EQ(rows.size(), 2u);
    // The open trade raises the count to 2 but not the average, which is 10 / 1. The closed
    // trade's full 10 appears under both of its tags, so tag rows must not be added up to a total.
    EXPECT_EQ(rows[0].dump(), R"({"tag":"earnings","trades":2,"realized_pl":10.0,"avg_pl":10.0})");
    EXPECT_EQ(rows[1].dump(), R"({"tag":"momentum","trades":1,"realized_pl":10.0,"avg_pl":10.0})");
    const Json open_tag = kestrava::rows_to_json(kestrava::tag_rows({b}));
    EXPECT_TRUE(open_tag[0]["realized_pl"].is_number_integer());
    EXPECT_TRUE(open_tag[0]["avg_pl"].is_null());
}
