// The market flag built over HTTP against the loopback fake quote server.
#include "market/market_flag.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cmath>

#include "market/market_snapshot.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"

namespace {

// A straight drift with a sine wave on top. 252 bars are enough to fill a 200-day average, which
// the first test needs for ma200.
std::vector<double> synthetic(double base, double drift, double wobble)
{
    std::vector<double> v;
    for (int i = 0; i < 252; ++i) {
        v.push_back(base * (1.0 + drift * i + wobble * std::sin(i / 6.0)));
    }
    return v;
}

// The base grows with each symbol, so the price series differ in level. The VIX series drifts down
// from 16 to roughly 13.7, while the others gain about 30 percent before the wave.
void serve_universe(test_support::FakeQuoteServer& server)
{
    double base = 60.0;
    for (const auto& symbol : market::market_flag_universe()) {
        const bool vix = symbol == "^VIX";
        server.serve_history(symbol, test_support::make_daily_history(symbol, QDate(2025, 1, 31),
                                                                      vix ? synthetic(16.0, -0.0004, 0.05)
                                                                          : synthetic(base, 0.0012, 0.015)));
        base += 35.0;
    }
}

// The last option is the time limit that the time-out test shortens to make a hanging request end
// soon.
std::shared_ptr<quote::HttpQuoteClient> client_for(const test_support::FakeQuoteServer& server, long total_ms = 5000)
{
    return std::make_shared<quote::HttpQuoteClient>(quote::QuoteClientOptions{server.base_url(), 2000, total_ms});
}

}  // namespace

TEST(MarketFlagOverHttp, SixteenSyntheticHistoriesGiveAnAvailableFlag)
{
    test_support::FakeQuoteServer server;
    serve_universe(server);
    const Json flag = market::load_market_flag_payload(client_for(server));

    ASSERT_EQ(flag["available"], true) << flag.dump();
    for (const auto& symbol : market::market_flag_universe()) {
        // One request per symbol means that nothing was fetched twice or tried again.
        EXPECT_EQ(server.request_count("/v8/finance/chart/" + symbol), 1) << symbol;
    }
    // Sorted by character code, which puts '^' after the capital letters.
    const std::vector<std::string> sorted = {"DIA", "IWM", "QQQ", "SPY", "XLE",  "XLF",   "XLI",   "XLK",
                                             "XLP", "XLU", "XLV", "XLY", "^DJI", "^GSPC", "^IXIC", "^VIX"};
    EXPECT_EQ(flag["source_symbols"].get<std::vector<std::string>>(), sorted);
    EXPECT_EQ(flag["as_of"], "2025-01-31");
    // Rising indexes above their averages with a low, falling VIX: a supportive backdrop.
    EXPECT_EQ(flag["regime"], "Risk-On");
    EXPECT_GE(flag["trend_score"].get<int>(), 75);
    EXPECT_NE(flag["why_lines"][4].get<std::string>().find("above 50DMA: 12/12"), std::string::npos);
    EXPECT_NE(flag["why_lines"][1].get<std::string>().find("VIX "), std::string::npos);
    ASSERT_EQ(flag["index_point_changes"].size(), 3u);
    const Json& spx = flag["snapshots"]["^GSPC"];
    const double last = spx["last_close"].get<double>();
    const double move = spx["move_1d_pct"].get<double>();
    // The previous close is the last close divided by 1 + move / 100, so the points are the
    // difference between the two: 101 after a 1 percent rise gives 1 point.
    EXPECT_NEAR(flag["index_point_changes"][2]["points"].get<double>(), last - last / (1.0 + move / 100.0), 1e-9);
    // The stored snapshots are what the loader made of the bars.
    EXPECT_EQ(flag["snapshots"]["SPY"]["symbol"], "SPY");
    EXPECT_FALSE(flag["snapshots"]["SPY"]["ma200"].is_null());
}

// A server error has to end in the failure form, not in an exception. The single SPY request also
// shows that a 500 answer is not tried again.
TEST(MarketFlagOverHttp, FailingServerGivesTheUnavailableFlag)
{
    test_support::FakeQuoteServer server;
    server.set_handler(
        [](const test_support::FakeQuoteServer::Request& r) -> std::optional<test_support::FakeQuoteServer::Response> {
            if (r.path.rfind("/v8/finance/chart/", 0) == 0) {
                return test_support::FakeQuoteServer::Response::text("internal error", 500);
            }
            // No value here means that this handler does not answer the other paths.
            return std::nullopt;
        });
    const Json flag = market::load_market_flag_payload(client_for(server));
    EXPECT_EQ(flag.dump(), R"({"available":false,"error_text":"Market flag snapshots unavailable."})");
    EXPECT_EQ(server.request_count("/v8/finance/chart/SPY"), 1);
}

// The server accepts the request and holds back its answer, so the client's own limit of 600 ms
// has to end the wait. A time-out yields an empty snapshot.
TEST(MarketFlagOverHttp, SnapshotLoadEndsWithTheClientTimeOut)
{
    test_support::FakeQuoteServer server;
    server.script("/v8/finance/chart/SPY", {test_support::FakeQuoteServer::Response::hang()});
    QElapsedTimer t;
    t.start();
    // The temporary shared pointer lives until the end of the full expression, so the raw pointer
    // stays valid throughout the load.
    EXPECT_TRUE(market::load_market_context_snapshot("SPY", false, client_for(server, 600).get()).empty());
    // The wide margin over 600 ms keeps a slow machine from failing the test, yet a load without a
    // limit would still be caught.
    EXPECT_LT(t.elapsed(), 5000);
}
