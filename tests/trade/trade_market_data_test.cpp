/*
 * Checks the lookups that turn quote data into day values, option marks, trade prices and
 * underlying prices. Fixture tests load a fake client with chains, fast quotes and histories,
 * install it as the default client, and then call the free functions, which reach the fake through
 * that default. Results are checked together with the reason text given when no price is found,
 * and the fake's call log shows which requests were made or avoided.
 */
#include "trade/trade_market_data.h"

#include "support/fake_quote_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using test_support::FakeQuoteClient;
using test_support::ScopedDefaultQuoteClient;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

class MarketDataTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeQuoteClient> fake = std::make_shared<FakeQuoteClient>();
    // Declared after fake because members are built in order and this one is initialised from it;
    // swapping the two would pass on a pointer that is not yet constructed.
    ScopedDefaultQuoteClient scope{fake};

    // One chain for AAPL 2025-01-17 with the given call and put rows.
    void set_chain(std::vector<quote::OptionRow> calls, std::vector<quote::OptionRow> puts = {},
                   std::vector<std::string> expirations = {"2025-01-17"})
    {
        // Expirations and chain are set separately, so a test can list dates that differ from the
        // chain's. The chain itself stays filed under 2025-01-17 whatever list is given.
        fake->set_expirations("AAPL", expirations);
        quote::OptionChain chain;
        chain.expiration = "2025-01-17";
        chain.calls = std::move(calls);
        chain.puts = std::move(puts);
        fake->set_option_chain("AAPL", "2025-01-17", chain);
    }

    static quote::OptionRow row(double strike, double bid, double ask, double last)
    {
        return test_support::make_option_row("X", strike, bid, ask, last);
    }
};

TEST(MarketDataDays, ToDayReadsIsoTextsAndLooseDates)
{
    using trade::to_day;
    EXPECT_EQ(to_day(QStringLiteral("  2024-03-15  ")), QDate(2024, 3, 15));
    // The day is taken as written, without a shift to UTC: 22:30 at -05:00 is already March 16 in
    // UTC, yet the answer stays March 15. The QDateTime case below follows the same rule.
    EXPECT_EQ(to_day(QStringLiteral("2024-03-15T22:30:00-05:00")), QDate(2024, 3, 15));
    EXPECT_EQ(to_day(QStringLiteral("2024-3-5")), QDate(2024, 3, 5));
    EXPECT_EQ(to_day(QStringLiteral("20240315")), QDate(2024, 3, 15));
    EXPECT_EQ(to_day(QStringLiteral("2024-W11-5")), QDate(2024, 3, 15));
    EXPECT_EQ(to_day(QDateTime(QDate(2024, 3, 15), QTime(23, 0), QTimeZone(-5 * 3600))), QDate(2024, 3, 15));
    // Empty text, slashed or worded dates and impossible days such as February 30 give none;
    // nothing is rolled over to a neighbouring day.
    for (const char* bad : {"", "03/15/2024", "2024-02-30", "Jan 17 2025"}) {
        EXPECT_FALSE(to_day(QString::fromLatin1(bad)).has_value()) << bad;
    }
    EXPECT_EQ(trade::to_expiration_str(QDate(2025, 1, 17)), QStringLiteral("2025-01-17"));
    // Text passes through untouched, leading space included, while a QDate is formatted and an
    // invalid one gives none. The expiration lookup relies on this text being compared as written.
    EXPECT_EQ(trade::to_expiration_str(QStringLiteral(" 2025-01-17")), QStringLiteral(" 2025-01-17"));
    EXPECT_FALSE(trade::to_expiration_str(QDate()).has_value());
}

TEST_F(MarketDataTest, MarkRulesAndReasons)
{
    // One row for each mark rule. With both sides the mark is the midpoint, (1.00 + 1.50) / 2 =
    // 1.25; with bid 0 it is the last price, 0.90; with a NaN bid and no last price it is the one
    // usable side, 1.50; with nothing usable there is only a reason.
    set_chain({row(100, 1.00, 1.50, 0), row(105, 0, 1.50, 0.90), row(110, NaN, 1.50, 0), row(115, 0, 0, 0)});
    const auto mark = [](double strike) {
        return trade::get_option_mark_with_reason("aapl", QStringLiteral("2025-01-17"), strike, "call");
    };
    EXPECT_EQ(mark(100), std::make_pair(std::optional<double>(1.25), std::optional<QString>()));
    EXPECT_DOUBLE_EQ(*mark(105).first, 0.90);
    EXPECT_DOUBLE_EQ(*mark(110).first, 1.50);
    EXPECT_EQ(mark(115).second, QStringLiteral("quote empty"));
    EXPECT_FALSE(mark(115).first.has_value());
    EXPECT_EQ(mark(150).second, QStringLiteral("strike not found (150 CALL)"));

    // The quote itself, and the strike as numeric text.
    const auto q = trade::get_option_quote(" aapl ", QDate(2025, 1, 17), Json("100"), "CALL");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->to_json().dump(), R"({"bid":1.0,"ask":1.5,"last":0.0})");
    EXPECT_EQ(trade::get_option_quote_with_reason("AAPL", QStringLiteral("2025-01-17"), Json("abc"), "call").second,
              QStringLiteral("invalid strike (abc)"));
}

TEST_F(MarketDataTest, StrikeMatchesExactlyFirstThenWithinOneMillionth)
{
    // The near match is listed first on purpose: picking the first row within tolerance would give
    // 1.5, while the exact strike gives (3 + 4) / 2 = 3.5. The put at 150.00001 is off by one
    // hundred-thousandth, ten times the tolerance, so it is not found.
    set_chain({row(150.0000004, 1, 2, 0), row(150.0, 3, 4, 0)}, {row(150.00001, 1, 2, 0)});
    EXPECT_DOUBLE_EQ(*trade::get_option_mark("AAPL", QStringLiteral("2025-01-17"), 150.0, "call"), 3.5);
    set_chain({row(150.0000004, 1, 2, 0)}, {row(150.00001, 1, 2, 0)});
    EXPECT_DOUBLE_EQ(*trade::get_option_mark("AAPL", QStringLiteral("2025-01-17"), 150.0, "call"), 1.5);
    EXPECT_EQ(trade::get_option_mark_with_reason("AAPL", QStringLiteral("2025-01-17"), 150.0, " Put ").second,
              QStringLiteral("strike not found (150 PUT)"));
}

TEST_F(MarketDataTest, RightSelectsTableAndExpirationIsCheckedAsWritten)
{
    set_chain({row(100, 1, 2, 0)}, {row(100, 5, 6, 0)});
    EXPECT_DOUBLE_EQ(*trade::get_option_mark("AAPL", QStringLiteral("2025-01-17"), 100, "put"), 5.5);
    EXPECT_DOUBLE_EQ(*trade::get_option_mark("AAPL", QStringLiteral("2025-01-17"), 100, " Put "), 5.5);
    // The word put is recognised after trimming and case folding, but the single letter P is not,
    // so this reads the call row: (1 + 2) / 2 = 1.5.
    EXPECT_DOUBLE_EQ(*trade::get_option_mark("AAPL", QStringLiteral("2025-01-17"), 100, "P"), 1.5);
    EXPECT_EQ(trade::get_option_mark_with_reason("AAPL", QStringLiteral(" 2025-01-17"), 100, "call").second,
              QStringLiteral("expiration not found ( 2025-01-17)"));

    set_chain({}, {row(100, 5, 6, 0)});
    EXPECT_EQ(trade::get_option_mark_with_reason("AAPL", QStringLiteral("2025-01-17"), 100, "call").second,
              QStringLiteral("CALL chain empty (2025-01-17)"));
}

TEST_F(MarketDataTest, ChainFailureReasonDependsOnExpirationList)
{
    fake->set_expirations("AAPL", {"2025-01-17"});
    // The chain request fails in both checks; only the expiration list changes. A listed date
    // gives "option chain unavailable", and an empty list gives the more general "quote lookup
    // failed".
    fake->set_failure(FakeQuoteClient::Op::OptionChain, "*", "boom");
    EXPECT_EQ(trade::get_option_mark_with_reason("AAPL", QStringLiteral("2025-01-17"), 100, "call").second,
              QStringLiteral("option chain unavailable (2025-01-17)"));
    fake->set_expirations("AAPL", {});
    EXPECT_EQ(trade::get_option_mark_with_reason("AAPL", QStringLiteral("2025-01-17"), 100, "call").second,
              QStringLiteral("quote lookup failed (2025-01-17)"));
    // The log is emptied so that front() is the first request of the blank-symbol lookup and not
    // one left from the AAPL calls above.
    fake->clear_calls();
    trade::get_option_mark_with_reason("  ", QStringLiteral("2025-01-17"), 100, "call");
    ASSERT_FALSE(fake->calls().empty());
    EXPECT_EQ(fake->calls().front().symbol, "UNKNOWN");
}

TEST_F(MarketDataTest, NaturalAndExecutionPrices)
{
    set_chain({row(100, 0.40, 0, 0.50), row(105, 0, 0.70, 0)});
    // A BUY looks for the ask and a SELL for the bid. Here the wanted side is 0 in both rows, so
    // the price comes from what is left: the last price 0.50 at strike 100, and the ask 0.70 at
    // strike 105, which has no last price either.
    EXPECT_DOUBLE_EQ(*trade::get_option_natural_price("AAPL", QStringLiteral("2025-01-17"), 100, "call", "BUY"), 0.50);
    EXPECT_DOUBLE_EQ(*trade::get_option_natural_price("AAPL", QStringLiteral("2025-01-17"), 105, "call", " sell "),
                     0.70);
    EXPECT_FALSE(trade::get_option_natural_price("AAPL", QStringLiteral("2025-01-17"), 100, "call", "").has_value());
    EXPECT_FALSE(
        trade::get_option_natural_price("AAPL", QStringLiteral("2025-01-17"), 100, "call", "short").has_value());

    const Json quote = {{"bid", 1.00}, {"ask", 1.50}, {"last", 0.0}};
    struct Case {
        const char* side;
        Json pct;
        double expected;
    };
    // The percentage moves the price from the natural side towards the midpoint 1.25. BUY at 50
    // gives 1.50 - 0.5 * 0.25 = 1.375 and SELL at 50 gives 1.00 + 0.5 * 0.25 = 1.125. Values are
    // held to 0..100, so 150 acts as 100 and -10 as 0; null also acts as 0, and numeric text is
    // accepted.
    const Case cases[] = {
        {"BUY", 50, 1.375}, {"SELL", 50, 1.125},    {"BUY", 150, 1.25},   {"BUY", -10, 1.50},
        {"BUY", 0, 1.50},   {"BUY", nullptr, 1.50}, {"buy", "50", 1.375}, {"SELL", 100, 1.25},
    };
    for (const Case& c : cases) {
        const auto price = trade::get_option_execution_price_from_quote(quote, c.side, c.pct);
        ASSERT_TRUE(price.has_value()) << c.side << " " << c.pct;
        EXPECT_DOUBLE_EQ(*price, c.expected) << c.side << " " << c.pct;
    }
    EXPECT_DOUBLE_EQ(*trade::get_option_execution_price_from_quote({{"bid", 0}, {"ask", 1.5}}, "BUY", 100), 1.50);
    // Which bad input wins depends on order. An empty quote gives none before "abc" is read as a
    // percentage, but with a usable quote the percentage is read before the side is judged, so
    // HOLD with "abc" throws while HOLD with 50 gives none.
    EXPECT_FALSE(trade::get_option_execution_price_from_quote(Json::object(), "BUY", "abc").has_value());
    EXPECT_FALSE(trade::get_option_execution_price_from_quote(quote, "HOLD", 50).has_value());
    EXPECT_THROW(trade::get_option_execution_price_from_quote(quote, "HOLD", "abc"), std::invalid_argument);
    EXPECT_THROW(trade::get_option_execution_price_from_quote({{"bid", "x"}}, "BUY", 0), std::invalid_argument);

    set_chain({row(100, 1.00, 1.50, 0)});
    EXPECT_DOUBLE_EQ(*trade::get_option_execution_price("AAPL", QStringLiteral("2025-01-17"), 100, "call", "BUY", 50),
                     1.375);
    EXPECT_FALSE(
        trade::get_option_execution_price("AAPL", QStringLiteral("2025-01-17"), 999, "call", "BUY", 50).has_value());
}

TEST_F(MarketDataTest, LatestPriceUsesFastQuoteThenOneDayHistory)
{
    // A fast quote of 0.0 is still an answer. The history holds 5.0, so a test for non-zero
    // instead of presence would show up both in the price and in the call count.
    fake->set_fast_quote("ZERO", test_support::make_fast_quote("ZERO", 0.0));
    fake->set_history("ZERO", test_support::make_daily_history("ZERO", QDate(2025, 1, 17), {5.0}));
    EXPECT_EQ(trade::get_underlying_last("ZERO"), std::optional<double>(0.0));
    EXPECT_EQ(fake->call_count(FakeQuoteClient::Op::History), 0);

    fake->set_fast_quote("HIST", test_support::make_fast_quote("HIST", std::nullopt));
    // With two bars the later one is the answer, hence 6.5 and not 5.0.
    fake->set_history("HIST", test_support::make_daily_history("HIST", QDate(2025, 1, 17), {5.0, 6.5}));
    EXPECT_EQ(trade::get_underlying_last("HIST"), std::optional<double>(6.5));
    EXPECT_EQ(fake->call_count(FakeQuoteClient::Op::History), 1);

    fake->set_fast_quote("EMPTY", test_support::make_fast_quote("EMPTY", std::nullopt));
    fake->set_history("EMPTY", test_support::make_daily_history("EMPTY", QDate(2025, 1, 17), {}));
    EXPECT_FALSE(trade::get_underlying_last("EMPTY").has_value());
    EXPECT_FALSE(trade::get_underlying_last("NOPE").has_value());
}

TEST_F(MarketDataTest, CloseOnDateTriesRangeThenSevenDays)
{
    // 2025-01-13 .. 2025-01-17 (Mon..Fri).
    fake->set_history("AAPL", test_support::make_daily_history("AAPL", QDate(2025, 1, 17), {10, 11, 12, 13, 14}));
    EXPECT_EQ(trade::get_underlying_close_on_date("AAPL", QDate(2025, 1, 15)), std::optional<double>(12.0));
    EXPECT_EQ(trade::get_underlying_close_on_date("AAPL", QStringLiteral("2025-01-17T10:00:00Z")),
              std::optional<double>(14.0));
    EXPECT_FALSE(trade::get_underlying_close_on_date("AAPL", QDate(2025, 1, 18)).has_value());  // Saturday
    EXPECT_FALSE(trade::get_underlying_close_on_date("AAPL", QStringLiteral("not a day")).has_value());

    // The range answer is empty but the seven-day history holds the bar.
    const quote::PriceHistory week = test_support::make_daily_history("MSFT", QDate(2025, 1, 17), {20, 21, 22});
    // Requests with a start date are the range form and get a history without bars; the others get
    // the full week. The close 21.0 can therefore come only from the second request. The bars end
    // on January 17, so the 16th is the middle one.
    fake->set_history_handler(
        [week](const std::string&, const quote::HistoryRequest& r) -> quote::Result<quote::PriceHistory> {
            if (r.start) {
                quote::PriceHistory empty = week;
                empty.bars.clear();
                return empty;
            }
            return week;
        });
    EXPECT_EQ(trade::get_underlying_close_on_date("MSFT", QDate(2025, 1, 16)), std::optional<double>(21.0));

    // A failing range request gives none without asking for the seven days.
    fake->set_history_handler({});
    // The handler is removed first so that the wildcard failure is what answers. An error stops
    // the lookup at one request, whereas an empty success, as above, goes on to the second.
    fake->set_failure(FakeQuoteClient::Op::History, "*", "down");
    fake->clear_calls();
    EXPECT_FALSE(trade::get_underlying_close_on_date("AAPL", QDate(2025, 1, 15)).has_value());
    EXPECT_EQ(fake->call_count(FakeQuoteClient::Op::History), 1);
}

}  // namespace
