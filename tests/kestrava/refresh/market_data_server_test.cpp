// The symbol lookup and the leg marks end to end: the real quote client against the loopback
// fake quote service serving answers in the recorded shapes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "kestrava/refresh/market_data.h"
#include "net/request_scope.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/quote_answers.h"

using Response = test_support::FakeQuoteServer::Response;

namespace {

// Runs a loopback server with a recorded quote, an option chain, a price history and an earnings
// calendar for AAPL, and makes a real HTTP client pointed at it the default. A fatal assertion in
// the setup keeps the test body from running on half the data.
class LookupServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The quote as the service gives it after the close, and a chain listing the 110 call only.
        const Json quote = test_support::quote_answer("AAPL", {{"shortName", "Apple Inc."},
                                                               {"longName", "Apple Inc."},
                                                               {"marketState", "CLOSED"},
                                                               {"regularMarketPrice", 244.6},
                                                               {"regularMarketPreviousClose", 241.53},
                                                               {"regularMarketTime", 1739566800},
                                                               {"exchangeTimezoneName", "America/New_York"}});
        ASSERT_TRUE(server.add_recorded(test_support::recorded_answer(test_support::quote_url("AAPL"), quote),
                                        "quote-AAPL.json"));
        const QDate expiration(2025, 2, 28);
        // The expected mark for the listed call uses the last two prices, 135.9 and 136.65, not
        // the 111.67 before them.
        const Json chain = test_support::options_answer(
            "AAPL", 244.6, {expiration, expiration.addDays(7)},
            {test_support::option_contract("AAPL", expiration, 'C', 110, 111.67, 135.9, 136.65)},
            {test_support::option_contract("AAPL", expiration, 'P', 100, 0.03, 0.0, 0.0)});
        ASSERT_TRUE(server.add_recorded(test_support::recorded_answer(test_support::options_url("AAPL"), chain),
                                        "options-AAPL.json"));
        // A year of daily closes ending at 240.0.
        std::vector<double> closes;
        // The last step, i = 259, gives exactly 200 + 40 = 240, the previous close the tests
        // expect. With 260 values there is also enough history for the ma200 figure.
        for (int i = 0; i < 260; ++i) {
            closes.push_back(200.0 + 40.0 * i / 259.0);
        }
        server.serve_history("AAPL", test_support::make_daily_history("AAPL", QDate(2025, 2, 21), closes));
        // A calendar whose earnings date lies in the future.
        server.set_handler([](const test_support::FakeQuoteServer::Request& request) -> std::optional<Response> {
            // The same path can be asked for other modules, so the parameter is checked as well.
            // Returning nullopt leaves every other request to the answers registered above.
            if (request.path == "/v10/finance/quoteSummary/AAPL" &&
                request.param("modules").find("calendarEvents") != std::string::npos) {
                return Response::json(Json::parse(
                    R"({"quoteSummary":{"result":[{"calendarEvents":{"earnings":{"earningsDate":[4102444800]}}}],"error":null}})"));
            }
            return std::nullopt;
        });
        quote::QuoteClientOptions options;
        options.base_url = server.base_url();
        options.connect_timeout_ms = 2000;
        options.total_timeout_ms = 5000;
        scope =
            std::make_unique<test_support::ScopedDefaultQuoteClient>(std::make_shared<quote::HttpQuoteClient>(options));
    }

    // Declared before the client scope and therefore destroyed after it, so the server outlives
    // the client that points to it.
    test_support::FakeQuoteServer server;
    std::unique_ptr<test_support::ScopedDefaultQuoteClient> scope;
};

// Every leg is a single bought contract without an exit price, which leaves right, strike,
// expiration and premium to vary.
Json leg(const char* right, double strike, const char* expiration, double entry_price)
{
    return Json{{"side", "buy"},        {"contracts", 1},           {"right", right},
                {"strike", strike},     {"expiration", expiration}, {"entry_price", entry_price},
                {"exit_price", nullptr}};
}

}  // namespace

TEST_F(LookupServerTest, KnownSymbol)
{
    const auto result = kestrava::lookup_symbol_context(QStringLiteral("aapl"));
    ASSERT_TRUE(result.ok()) << result.error_text.toStdString();
    EXPECT_EQ(result.symbol, "AAPL");
    EXPECT_EQ(result.company_name, "Apple Inc.");
    EXPECT_EQ(result.spot_price, 244.6);
    ASSERT_TRUE(result.previous_close.has_value());
    // The previous close comes from the last bar of the history, 240.0, and not from the 241.53 in
    // the quote. The spot price above does come from the quote.
    EXPECT_NEAR(*result.previous_close, 240.0, 1e-9);
    const Json& snap = result.entry_snapshot;
    EXPECT_EQ(snap.at("symbol"), "AAPL");
    EXPECT_EQ(snap.at("company_name"), "Apple Inc.");
    EXPECT_EQ(snap.at("spot_price"), 244.6);
    // The served timestamp is midnight UTC on this day. Read in the exchange's New York time it
    // would fall on the evening before, so this also pins the time zone of the conversion.
    EXPECT_EQ(snap.at("earnings_date"), "2100-01-01");
    EXPECT_EQ(snap.at("earnings_text"), "Earnings: 2100-01-01");
    EXPECT_TRUE(snap.at("ma200").is_number());
}

TEST_F(LookupServerTest, UnknownSymbol)
{
    const auto result = kestrava::lookup_symbol_context(QStringLiteral("nope"));
    EXPECT_EQ(result.error_text, "Could not load market data for NOPE.");
    EXPECT_TRUE(result.entry_snapshot.empty());
    // The same failure has two forms: the lookup returns it as text in the result, while this call
    // throws, so callers cannot mistake it for a snapshot.
    EXPECT_THROW(kestrava::require_live_snapshot(QStringLiteral("nope")), kestrava::LiveSnapshotUnavailable);
    // Blank input has a message of its own and is not reported as an unknown ticker.
    EXPECT_EQ(kestrava::lookup_symbol_context(QStringLiteral("  ")).error_text, "Enter a ticker symbol.");
}

TEST_F(LookupServerTest, LiveSnapshotWithLegMarksFromQuotesAndEstimates)
{
    Json live = kestrava::require_live_snapshot(QStringLiteral("AAPL"));
    EXPECT_EQ(live.at("spot_price"), 244.6);
    // The spot at entry is needed to split the premium paid. For the 111 call, 240 - 111 = 129 was
    // intrinsic, so 1.0 of the 130 paid was extrinsic.
    const Json entry = Json{{"spot_price", 240.0}};
    Json marks = Json::array();
    Json details = Json::array();
    // The two legs differ in strike alone: the chain lists 110, so it is quoted, and not 111,
    // which has to be estimated.
    for (const Json& l : {leg("call", 110.0, "2025-02-28", 130.0), leg("call", 111.0, "2025-02-28", 130.0)}) {
        const Json detail = kestrava::option_leg_mark_snapshot("AAPL", l, live, entry, true);
        marks.push_back(detail.at("mark"));
        details.push_back(detail);
    }
    // Added once both legs are priced, because the live snapshot is itself an input to the
    // pricing. Marks and details keep the order of the legs.
    live["option_marks"] = marks;
    live["option_mark_details"] = details;
    // Listed series: the quote's mid; unlisted strike: intrinsic 133.6 plus the extrinsic 1.0 paid.
    EXPECT_EQ(details[0],
              (Json{{"mark", (135.9 + 136.65) / 2.0}, {"source", "quote"}, {"detail", "Live option quote"}}));
    EXPECT_EQ(details[1].at("source"), "estimate");
    EXPECT_EQ(details[1].at("detail"), "Estimated from underlying move");
    // A tolerance is used because 244.6 - 111 + 1.0 is not exact in binary. The quoted mark above
    // can be compared exactly, as the expected value is written as the same average.
    EXPECT_NEAR(details[1].at("mark").get<double>(), 134.6, 1e-9);
}

TEST(LookupSilentService, SymbolLookupGivesUpWithinItsDeadline)
{
    // Takes every connection and never answers; the client would wait 30 s per request.
    test_support::FakeQuoteServer silent;
    silent.set_handler(
        [](const test_support::FakeQuoteServer::Request&) { return std::optional<Response>(Response::hang()); });
    quote::QuoteClientOptions options;
    // No timeouts are set here, unlike in the fixture, so the short wait has to come from the
    // lookup's own deadline.
    options.base_url = silent.base_url();
    test_support::ScopedDefaultQuoteClient scope(std::make_shared<quote::HttpQuoteClient>(options));

    // A steady clock, so that an adjustment of the system time during the wait cannot distort the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    const kestrava::SymbolLookupResult result = kestrava::lookup_symbol_context(QStringLiteral("aapl"));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // One second is allowed on top of the budget for giving up and for a slow machine; this is
    // still far below a single request's 30 s.
    EXPECT_LT(waited.count(), net::GUI_CALL_BUDGET.count() + 1000);
    // Running out of time gives the same text as an unknown ticker, so the message alone does not
    // tell the two apart.
    EXPECT_EQ(result.error_text, QStringLiteral("Could not load market data for AAPL."));
    EXPECT_FALSE(result.spot_price.has_value());
}
