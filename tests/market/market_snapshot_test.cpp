/*
 * Feeds hand-built price series into the snapshot builder and checks the JSON object that comes
 * back. Three states have to be told apart: a number, a null under a key that is still there, and
 * a key left out altogether. One group of tests calls the builder directly with closes and
 * averages. Another goes through a fake quote client, which also records the requests made, so
 * that the tests can check what was fetched and when nothing was. The last group adds an earnings
 * date to a snapshot that already exists.
 */
#include "market/market_snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/fake_quote_client.h"

using market::build_market_snapshot;
using market::MarketSnapshotInput;
using test_support::call_texts;

namespace {

// Stands for a bar without a price, or for an average whose window is not yet full.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// The averages are passed in, not computed from the closes, so a test can pair a close with
// whatever averages it needs. The symbol is padded and in lower case on purpose: reading back
// "SPY" shows it was trimmed and upper-cased. No timestamps are set.
Json snapshot_of(std::vector<double> close, std::vector<double> ma20 = {}, std::vector<double> ma50 = {},
                 std::vector<double> ma200 = {})
{
    MarketSnapshotInput in;
    in.symbol = " spy ";
    in.close = std::move(close);
    in.ma20 = std::move(ma20);
    in.ma50 = std::move(ma50);
    in.ma200 = std::move(ma200);
    return build_market_snapshot(in);
}

// The last value is start + step * (n - 1), so ramp(260) runs from 100 to 359 and the value k bars
// before the end is the last one minus k * step.
std::vector<double> ramp(int n, double start = 100.0, double step = 1.0)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(start + step * i);
    }
    return v;
}

}  // namespace

TEST(MarketSnapshot, EmptyCloseListHoldsOnlySymbolAndAsOf)
{
    MarketSnapshotInput in;
    in.symbol = "aapl";
    // A timestamp is present, yet as_of is expected to be empty: without closes there is no bar
    // for the date to belong to.
    in.xs = {QDateTime(QDate(2025, 1, 30), QTime(0, 0), Qt::UTC)};
    const Json s = build_market_snapshot(in);
    // Comparing the dumped text also fixes the key order; in alphabetical order as_of would come
    // first.
    EXPECT_EQ(s.dump(), R"({"symbol":"AAPL","as_of":""})");
}

// Uses 260 bars so that each optional figure has enough history and the full list of keys appears.
// Adding, dropping or moving a key in the builder has to be matched in the list below.
TEST(MarketSnapshot, KeysStandInStoredOrder)
{
    MarketSnapshotInput in;
    in.symbol = "spy";
    in.close = ramp(260);
    in.ma20 = market::simple_moving_average(in.close, 20);
    in.ma50 = market::simple_moving_average(in.close, 50);
    in.ma200 = market::simple_moving_average(in.close, 200);
    // One stamp repeated for each bar is enough, because the date is the one thing read from it
    // here.
    in.xs.assign(260, QDateTime(QDate(2025, 1, 31), QTime(0, 0), QTimeZone("America/New_York")));
    const Json s = build_market_snapshot(in);
    std::vector<std::string> keys;
    for (auto it = s.begin(); it != s.end(); ++it) {
        keys.push_back(it.key());
    }
    const std::vector<std::string> expected = {"symbol",
                                               "as_of",
                                               "last_close",
                                               "move_today_pct",
                                               "move_1d_pct",
                                               "move_5d_pct",
                                               "move_prev_pct",
                                               "move_7d_pct",
                                               "move_15d_pct",
                                               "move_30d_pct",
                                               "move_60d_pct",
                                               "move_90d_pct",
                                               "ma20",
                                               "ma50",
                                               "ma200",
                                               "dist_ma20_pct",
                                               "dist_ma50_pct",
                                               "dist_ma200_pct",
                                               "ma50_slope_20d_pct",
                                               "ma200_slope_20d_pct",
                                               "last_close_percentile_1y",
                                               "ma_regime",
                                               "range_90d_pct",
                                               "ret_stdev_20d_pct"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(s["as_of"], "2025-01-31");
    // The order is 359 over MA20 349.5 over MA50 334.5, the mean of 310..359.
    EXPECT_EQ(s["ma_regime"], "bullish");
    // Last close 359; 90 bars back 269; MA20 = mean(340..359) = 349.5.
    EXPECT_DOUBLE_EQ(s["move_90d_pct"].get<double>(), (359.0 - 269.0) / 269.0 * 100.0);
    EXPECT_DOUBLE_EQ(s["ma20"].get<double>(), 349.5);
    // On a rising ramp the first close of the window is the lowest and the last is the highest, so
    // the range comes to the same figure as the 90-bar move.
    EXPECT_DOUBLE_EQ(s["range_90d_pct"].get<double>(), (359.0 - 269.0) / 269.0 * 100.0);
    EXPECT_DOUBLE_EQ(s["last_close_percentile_1y"].get<double>(), 100.0);
}

// Shows the two ways a figure can be missing. Moves, averages, distances and slopes keep their key
// with a null, while the 90-day range and the return deviation have no key at all, so they are
// checked with contains().
TEST(MarketSnapshot, SingleClose)
{
    const Json s = snapshot_of({50.0});
    EXPECT_EQ(s["symbol"], "SPY");
    EXPECT_DOUBLE_EQ(s["last_close"].get<double>(), 50.0);
    for (const char* key : {"move_today_pct", "move_1d_pct", "move_5d_pct", "move_prev_pct", "move_7d_pct",
                            "move_15d_pct", "move_30d_pct", "move_60d_pct", "move_90d_pct", "ma20", "ma50", "ma200",
                            "dist_ma20_pct", "ma50_slope_20d_pct"}) {
        EXPECT_TRUE(s[key].is_null()) << key;
    }
    // The last close counts itself: 1 of 1 closes is at or below 50, which gives 100.
    EXPECT_DOUBLE_EQ(s["last_close_percentile_1y"].get<double>(), 100.0);
    EXPECT_EQ(s["ma_regime"], "mixed");
    EXPECT_FALSE(s.contains("range_90d_pct"));
    EXPECT_FALSE(s.contains("ret_stdev_20d_pct"));
}

TEST(MarketSnapshot, MovesAndZeroBaselines)
{
    // From 100 to 110 is +10 %. The previous move compares the two closes before the last one, so
    // it needs three closes and is null with two.
    const Json up = snapshot_of({100.0, 110.0});
    EXPECT_DOUBLE_EQ(up["move_today_pct"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(up["move_1d_pct"].get<double>(), 10.0);
    EXPECT_TRUE(up["move_prev_pct"].is_null());

    // Today's move would divide by the 0 before the last close, so it is null. The previous move
    // runs from 5 to 0, which is an ordinary -100 %.
    const Json zero_then = snapshot_of({5.0, 0.0, 10.0});
    EXPECT_TRUE(zero_then["move_today_pct"].is_null());
    EXPECT_DOUBLE_EQ(zero_then["move_prev_pct"].get<double>(), -100.0);

    // A zero as the newer close is no obstacle: (0 - 8) / 8 is -100 %, and the previous move is (8
    // - 5) / 5 = 60 %.
    const Json zero_last = snapshot_of({5.0, 8.0, 0.0});
    EXPECT_DOUBLE_EQ(zero_last["move_today_pct"].get<double>(), -100.0);
    EXPECT_DOUBLE_EQ(zero_last["move_prev_pct"].get<double>(), 60.0);
}

TEST(MarketSnapshot, PercentileCountsClosesAtOrBelowLast)
{
    // Against a last close of 2, the values 1, 2 and 2 are at or below it: 3 of 4, or 75.
    EXPECT_DOUBLE_EQ(snapshot_of({1, 2, 3, 2})["last_close_percentile_1y"].get<double>(), 75.0);
    // The NaN leaves both the count and the total, so 1 and 2 out of three valued closes give
    // 66.67, not 2 of 4.
    EXPECT_DOUBLE_EQ(snapshot_of({3, NaN, 1, 2})["last_close_percentile_1y"].get<double>(), 200.0 / 3.0);
}

// Close, MA20 and MA50 in falling order are bullish and in rising order bearish; an MA20 lying
// outside the other two makes it mixed. Three equal values count as bullish, so that check has to
// win over the bearish one on a tie. A NaN or absent value gives mixed.
TEST(MarketSnapshot, Regimes)
{
    struct Case {
        double last, m20, m50;
        const char* regime;
    };
    const Case cases[] = {
        {10, 10, 10, "bullish"}, {12, 11, 10, "bullish"}, {9, 10, 11, "bearish"},
        {10, 11, 9, "mixed"},    {10, 9, 11, "mixed"},    {NaN, 10, 10, "mixed"},
    };
    for (const auto& c : cases) {
        const Json s = snapshot_of({c.last}, {c.m20}, {c.m50});
        EXPECT_EQ(s["ma_regime"], c.regime) << c.last << " " << c.m20 << " " << c.m50;
    }
    EXPECT_EQ(snapshot_of({10}, {9}, {NaN})["ma_regime"], "mixed");
    EXPECT_EQ(snapshot_of({10}, {9}, {})["ma_regime"], "mixed");
}

TEST(MarketSnapshot, NinetyAndNinetyOneCloses)
{
    // A move over 90 bars needs the close 90 places before the last, hence 91 closes. With 91 the
    // ramp runs from 100 to 190, which is 90 %.
    const Json s90 = snapshot_of(ramp(90));
    EXPECT_TRUE(s90["move_90d_pct"].is_null());
    EXPECT_FALSE(s90.contains("range_90d_pct"));

    const Json s91 = snapshot_of(ramp(91, 100.0, 1.0));
    EXPECT_DOUBLE_EQ(s91["move_90d_pct"].get<double>(), 90.0);
    EXPECT_DOUBLE_EQ(s91["range_90d_pct"].get<double>(), 90.0);

    // One zero inside the window, neither its first nor its last close, is enough to leave the
    // range out.
    std::vector<double> with_zero = ramp(91);
    with_zero[10] = 0.0;
    EXPECT_FALSE(snapshot_of(with_zero).contains("range_90d_pct"));
}

TEST(MarketSnapshot, ReturnVolatilityNeedsTwentyFiveCloses)
{
    // The boundary is 25 closes, although the figure covers 20 returns. Flat prices give returns
    // of 0 and so a deviation of 0, which is a value and not a missing key.
    EXPECT_FALSE(snapshot_of(std::vector<double>(24, 10.0)).contains("ret_stdev_20d_pct"));
    EXPECT_DOUBLE_EQ(snapshot_of(std::vector<double>(25, 10.0))["ret_stdev_20d_pct"].get<double>(), 0.0);

    std::vector<double> with_nan(25, 10.0);
    // The gap touches the returns into bars 20 and 21, both among the last 20. The result must
    // stay 0 and not turn into NaN.
    with_nan[20] = NaN;
    EXPECT_DOUBLE_EQ(snapshot_of(with_nan)["ret_stdev_20d_pct"].get<double>(), 0.0);

    // Alternating +10 % / -10 %-ish returns: the sample standard deviation of the 20 returns.
    std::vector<double> zigzag;
    for (int i = 0; i < 30; ++i) {
        zigzag.push_back(i % 2 == 0 ? 100.0 : 110.0);
    }
    // The expected value is worked out here independently. The last 20 returns end at bars 10 to
    // 29 and alternate between -9.09 % (110 to 100) and +10 % (100 to 110), ten of each, so the
    // mean is about 0.45 and the deviation about 9.79.
    std::vector<double> r;
    for (size_t i = zigzag.size() - 20; i < zigzag.size(); ++i) {
        r.push_back((zigzag[i] - zigzag[i - 1]) / zigzag[i - 1] * 100.0);
    }
    double mean = 0;
    for (double x : r) {
        mean += x;
    }
    mean /= r.size();
    double var = 0;
    for (double x : r) {
        var += (x - mean) * (x - mean);
    }
    // Dividing by 19, not 20, makes it the sample deviation; the population form would miss the
    // 1e-12 tolerance by far.
    var /= (r.size() - 1);
    EXPECT_NEAR(snapshot_of(zigzag)["ret_stdev_20d_pct"].get<double>(), std::sqrt(var), 1e-12);
}

TEST(MarketSnapshot, SlopeNeedsTwentyOneValuedEntries)
{
    // Five leading NaN entries, then 100 to 120. The slope looks at valued entries: 120 against
    // the one 20 places earlier, 100, gives 20 %.
    std::vector<double> ma(5, NaN);
    for (int i = 0; i < 21; ++i) {
        ma.push_back(100.0 + i);
    }
    const Json s = snapshot_of({120.0}, {}, ma, ma);
    EXPECT_DOUBLE_EQ(s["ma50_slope_20d_pct"].get<double>(), 20.0);
    EXPECT_DOUBLE_EQ(s["ma200_slope_20d_pct"].get<double>(), 20.0);

    ma.erase(ma.begin() + 5);  // 20 valued entries
    EXPECT_TRUE(snapshot_of({120.0}, {}, ma)["ma50_slope_20d_pct"].is_null());

    // A negative earlier value divides by its absolute value.
    std::vector<double> neg = ramp(21, -10.0, 1.0);
    // The series runs from -10 to 10, so (10 - (-10)) / 10 is 200 %. Dividing by -10 itself would
    // report the rise as a fall.
    EXPECT_DOUBLE_EQ(*market::snapshot_math::ma_slope_pct(neg), 200.0);
    // Here the earlier value is 0, so there is nothing to divide by and no slope is returned.
    EXPECT_FALSE(market::snapshot_math::ma_slope_pct(ramp(21, 0.0, 1.0)).has_value());
}

// A last close without a price is passed on as NaN and not turned into null, and the figures
// derived from it are NaN too. The previous move does not use it: from 101 to 102 is about 0.99 %.
TEST(MarketSnapshot, NaNLastClose)
{
    const Json s = snapshot_of({100.0, 101.0, 102.0, NaN}, {100.0}, {99.0});
    EXPECT_TRUE(std::isnan(s["last_close"].get<double>()));
    EXPECT_TRUE(std::isnan(s["move_today_pct"].get<double>()));
    EXPECT_TRUE(std::isnan(s["dist_ma20_pct"].get<double>()));
    EXPECT_NEAR(s["move_prev_pct"].get<double>(), 100.0 / 101.0, 1e-12);
    // Three closes are valued, but none compares as at or below NaN, so the share is 0 of 3.
    EXPECT_DOUBLE_EQ(s["last_close_percentile_1y"].get<double>(), 0.0);
    EXPECT_EQ(s["ma_regime"], "mixed");
}

TEST(MarketSnapshot, MovingAverageIsUndefinedUntilWindowFull)
{
    // The window holds three entries. Entries 3 to 5 each have the NaN in their window, and entry
    // 6 has a value again, (5 + 6 + 7) / 3. A plain running sum would stay NaN once it had taken
    // the gap in.
    const auto ma = market::simple_moving_average({1, 2, 3, NaN, 5, 6, 7}, 3);
    ASSERT_EQ(ma.size(), 7u);
    EXPECT_TRUE(std::isnan(ma[0]));
    EXPECT_TRUE(std::isnan(ma[1]));
    EXPECT_DOUBLE_EQ(ma[2], 2.0);
    EXPECT_TRUE(std::isnan(ma[3]));
    EXPECT_TRUE(std::isnan(ma[5]));
    EXPECT_DOUBLE_EQ(ma[6], 6.0);
}

TEST(MarketSnapshotLoad, BlankSymbolMakesNoRequest)
{
    test_support::FakeQuoteClient client;
    EXPECT_TRUE(market::load_market_context_snapshot("   ", false, &client).empty());
    EXPECT_TRUE(call_texts(client).empty());
}

TEST(MarketSnapshotLoad, OneYearOfDailyBars)
{
    test_support::FakeQuoteClient client;
    // The closes run from 400 to 474.5 and the last bar falls on the given date. MA20 is 469.75
    // and MA50 is 462.25, hence the bullish regime below.
    client.set_history("SPY", test_support::make_daily_history("SPY", QDate(2025, 1, 31), ramp(150, 400.0, 0.5)));
    const Json s = market::load_market_context_snapshot(" spy ", false, &client);
    // One history request is the whole traffic: with the earnings flag off, no earnings lookup may
    // follow.
    ASSERT_EQ(call_texts(client), std::vector<std::string>{"history SPY 1y 1d"});
    EXPECT_EQ(s["symbol"], "SPY");
    EXPECT_EQ(s["as_of"], "2025-01-31");
    // Fewer than 200 bars: the 200-bar figures have no value, the regime still comes from MA20/MA50.
    EXPECT_TRUE(s["ma200"].is_null());
    EXPECT_TRUE(s["dist_ma200_pct"].is_null());
    EXPECT_TRUE(s["ma200_slope_20d_pct"].is_null());
    EXPECT_FALSE(s["ma50_slope_20d_pct"].is_null());
    EXPECT_EQ(s["ma_regime"], "bullish");
    EXPECT_FALSE(s.contains("earnings_date"));

    // A symbol for which the fake was given no history and a null client both end in an empty
    // object, not in an exception.
    EXPECT_TRUE(market::load_market_context_snapshot("QQQ", false, &client).empty());
    EXPECT_TRUE(market::load_market_context_snapshot("SPY", false, nullptr).empty());
}

TEST(MarketSnapshotLoad, EarningsAddedOnRequest)
{
    test_support::FakeQuoteClient client;
    client.set_history("AAPL", test_support::make_daily_history("AAPL", QDate(2025, 1, 31), ramp(30)));
    // A date this far ahead is still to come whenever the test runs.
    client.set_earnings_calendar("AAPL", Json{{"Earnings Date", Json::array({"2999-04-30"})}});
    const Json s = market::load_market_context_snapshot("aapl", true, &client);
    EXPECT_EQ(s["earnings_date"], "2999-04-30");
    EXPECT_EQ(s["earnings_text"], "Earnings: 2999-04-30");
}

TEST(MarketSnapshotEarnings, AddEarningsKeepsEarlierTextWhenNothingFound)
{
    test_support::FakeQuoteClient client;
    const Json base = {{"symbol", " msft "}, {"earnings_text", "Earnings: 2020-01-01"}};
    // The null QString means no symbol was given, so the one in the snapshot is used. The fake
    // knows no earnings date: the date key is added empty, and the older text stays.
    const Json out = market::add_earnings_to_market_snapshot(base, QString(), client);
    EXPECT_EQ(out["earnings_text"], "Earnings: 2020-01-01");
    EXPECT_EQ(out["earnings_date"], "");
    EXPECT_EQ(base.size(), 2u);  // the input is never changed
    // The snapshot's own symbol was used, trimmed and upper-cased.
    EXPECT_EQ(call_texts(client).front(), "earnings_dates MSFT 12");

    // Neither the argument nor the snapshot has a symbol here, and the object comes back without
    // added keys.
    const Json none = market::add_earnings_to_market_snapshot(Json::object(), QString(), client);
    EXPECT_TRUE(none.empty());

    // Only the company information holds a date in this client, so the lookup has to reach that
    // source. Once a date is found, the older text is replaced along with it.
    test_support::FakeQuoteClient found;
    found.set_company_info("MSFT", Json{{"earningsTimestamp", 32503680000LL}});  // 3000-01-01
    const Json replaced = market::add_earnings_to_market_snapshot(base, "msft", found);
    EXPECT_EQ(replaced["earnings_date"], "3000-01-01");
    EXPECT_EQ(replaced["earnings_text"], "Earnings: 3000-01-01");
}

TEST(MarketSnapshotEarnings, BlankSymbolArgumentAddsNothing)
{
    // A symbol argument of blanks is still the symbol asked for: it is blank after trimming, so no
    // lookup is made and the snapshot's own symbol is not used instead.
    test_support::FakeQuoteClient client;
    const Json base = {{"symbol", "MSFT"}};
    const Json out = market::add_earnings_to_market_snapshot(base, QStringLiteral("   "), client);
    // Unlike a lookup that finds nothing, this adds not even an empty earnings_date.
    EXPECT_EQ(out, base);
    EXPECT_TRUE(client.calls().empty());
}
