// The journal's background refresh end to end: the real quote client against the loopback fake
// quote service, many trades on few symbols, re-marked by the journal's own refresh function.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kestrava/refresh/market_data.h"
#include "kestrava/ui/journal/journal_dialog_hooks.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "kestrava/ui/refresh/refresh_status_banner.h"
#include "quote/answer_memo.h"
#include "quote/http_quote_client.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/option_leg_record.h"
#include "support/quote_answers.h"

using kestrava::BackgroundRefreshController;
using kestrava::RefreshStatusBanner;
using kestrava::ShouldContinueFn;
using test_support::FakeQuoteServer;
using test_support::pump_until;
using trade::TradeRecord;
using Response = FakeQuoteServer::Response;

namespace {

const QDate kExpiration(2100, 1, 15);

std::string ticker(int index)
{
    return QStringLiteral("X%1").arg(index, 2, 10, QLatin1Char('0')).toStdString();
}

// Quote, a year of closes, an earnings calendar and one listed call for every symbol.
void serve_symbol(FakeQuoteServer& server, const std::string& symbol)
{
    const Json quote = test_support::quote_answer(
        symbol,
        {{"shortName", symbol + " Corp"}, {"regularMarketPrice", 101.5}, {"regularMarketPreviousClose", 100.0}});
    ASSERT_TRUE(server.add_recorded(test_support::recorded_answer(test_support::quote_url(symbol), quote),
                                    "quote-" + symbol + ".json"));
    const Json chain =
        test_support::options_answer(symbol, 101.5, {kExpiration},
                                     {test_support::option_contract(symbol, kExpiration, 'C', 100, 4.0, 3.9, 4.1)}, {});
    for (const long long date : {0LL, test_support::utc_epoch(kExpiration)}) {
        ASSERT_TRUE(server.add_recorded(test_support::recorded_answer(test_support::options_url(symbol, date), chain),
                                        "options-" + symbol + ".json"));
    }
    std::vector<double> closes;
    for (int i = 0; i < 260; ++i) {
        closes.push_back(80.0 + 20.0 * i / 259.0);
    }
    server.serve_history(symbol, test_support::make_daily_history(symbol, QDate(2025, 2, 21), closes));
}

// Whether a request is an option chain (a leg's own quote).
bool is_leg_quote(const FakeQuoteServer::Request& request)
{
    return request.path.rfind("/v7/finance/options/", 0) == 0;
}

bool is_session(const FakeQuoteServer::Request& request)
{
    return request.path == "/" || request.path == "/v1/test/getcrumb";
}

// Requests per symbol (session and leg quotes left out), chart requests per symbol, and the most
// times one and the same request was sent.
struct Counts {
    std::map<std::string, int> context;
    std::map<std::string, int> chart;
    int leg_quotes = 0;
    int most_alike = 0;
};

Counts count_requests(const FakeQuoteServer& server)
{
    Counts counts;
    std::map<std::string, int> alike;
    for (const auto& request : server.requests()) {
        if (is_session(request)) {
            continue;
        }
        counts.most_alike = std::max(counts.most_alike, ++alike[request.asked()]);
        if (is_leg_quote(request)) {
            ++counts.leg_quotes;
            continue;
        }
        ++counts.context[request.symbol()];
        if (request.path.rfind("/v8/finance/chart/", 0) == 0) {
            ++counts.chart[request.symbol()];
        }
    }
    return counts;
}

TradeRecord active_trade(const std::string& symbol, bool option)
{
    TradeRecord trade;
    trade.symbol = QString::fromStdString(symbol);
    trade.live_snapshot = Json{{"spot_price", 1.0}};
    if (option) {
        trade.asset_type = QStringLiteral("option");
        trade.option_legs.push_back(test_support::option_leg("buy", 1, "call", 100.0, "2100-01-15", 3.0));
    }
    return trade;
}

class RefreshServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        quote::QuoteClientOptions options;
        options.base_url = server.base_url();
        options.connect_timeout_ms = 2000;
        options.total_timeout_ms = 5000;
        scope =
            std::make_unique<test_support::ScopedDefaultQuoteClient>(std::make_shared<quote::HttpQuoteClient>(options));
        window = std::make_unique<QWidget>();
        banner = new RefreshStatusBanner(shared::UiSettings{}, window.get());
        controller = new BackgroundRefreshController(banner, window.get(), &pool);
    }
    void TearDown() override
    {
        window.reset();
        pool.waitForDone();
    }

    // Starts the journal's refresh of `trades`; `done` is set when the results arrive.
    bool start(std::vector<TradeRecord> trades, std::vector<TradeRecord>& refreshed, QStringList& failures, bool& done)
    {
        return controller->start<TradeRecord>(
            std::move(trades),
            [](TradeRecord& trade, const ShouldContinueFn&) -> std::optional<TradeRecord> {
                kestrava::refresh_trade_live_snapshot(trade);
                return std::nullopt;
            },
            [&refreshed, &failures, &done](std::vector<TradeRecord> items, QStringList issues, bool) {
                refreshed = std::move(items);
                failures = std::move(issues);
                done = true;
            },
            QStringLiteral("trade rows"), QStringLiteral("trade rows"),
            [](const TradeRecord& trade) { return trade.symbol; });
    }

    FakeQuoteServer server;
    std::unique_ptr<test_support::ScopedDefaultQuoteClient> scope;
    QThreadPool pool;
    std::unique_ptr<QWidget> window;
    RefreshStatusBanner* banner = nullptr;
    BackgroundRefreshController* controller = nullptr;
};

}  // namespace

// 200 trades on 40 symbols: each symbol's context is asked for as often as one lookup of it on its
// own asks (once), however many trades it has; the option legs add their chains, each asked for
// once, however many legs share it.
TEST_F(RefreshServerTest, EachSymbolsContextIsFetchedOncePerRun)
{
    constexpr int kSymbols = 40;
    for (int s = 0; s < kSymbols; ++s) {
        serve_symbol(server, ticker(s));
    }
    // What one lookup of one symbol asks the service for: its parts share the quote.
    ASSERT_NO_THROW(kestrava::require_live_snapshot(QString::fromStdString(ticker(0))));
    const Counts one = count_requests(server);
    ASSERT_EQ(one.chart.at(ticker(0)), 1);
    EXPECT_EQ(one.most_alike, 1) << "one lookup asks for nothing twice";
    const int per_lookup = one.context.at(ticker(0));
    server.clear_requests();

    std::vector<TradeRecord> trades;
    std::set<std::string> option_symbols;
    for (int i = 0; i < 200; ++i) {
        const bool option = i % 4 == 0;
        if (option) {
            option_symbols.insert(ticker(i % kSymbols));
        }
        trades.push_back(active_trade(ticker(i % kSymbols), option));
    }
    std::vector<TradeRecord> refreshed;
    QStringList failures;
    bool done = false;
    ASSERT_TRUE(start(trades, refreshed, failures, done));
    ASSERT_TRUE(pump_until([&] { return done; }, 60000));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    ASSERT_EQ(refreshed.size(), 200u);
    for (size_t i = 0; i < refreshed.size(); ++i) {
        EXPECT_EQ(refreshed[i].trade_id, trades[i].trade_id) << "results keep the order of the trades";
        EXPECT_EQ(refreshed[i].live_snapshot.at("spot_price"), 101.5);
    }
    EXPECT_EQ(refreshed[0].live_snapshot.at("option_leg_marks").at(0).at("source"), "quote");

    const Counts run = count_requests(server);
    ASSERT_EQ(run.context.size(), static_cast<size_t>(kSymbols));
    for (const auto& [symbol, count] : run.context) {
        EXPECT_EQ(count, per_lookup) << symbol;
        EXPECT_EQ(run.chart.at(symbol), 1) << symbol;
    }
    // A symbol's list of expirations, however many legs: its answer is also the chain of the legs'
    // one expiration, the nearest.
    EXPECT_EQ(run.leg_quotes, static_cast<int>(option_symbols.size()));
    EXPECT_EQ(run.most_alike, 1);
    EXPECT_EQ(banner->title_label()->text(), "Refreshed 200 trade rows.");
}

// A memo a window hands over serves the run that comes next, from what others asked through it
// already, and that run only: a later refresh asks the service anew.
TEST_F(RefreshServerTest, AWindowsMemoServesTheNextRunOnly)
{
    serve_symbol(server, "AAA");
    const auto data_requests = [this] {
        int n = 0;
        for (const auto& request : server.requests()) {
            n += is_session(request) ? 0 : 1;
        }
        return n;
    };
    const auto memo = std::make_shared<quote::AnswerMemo>();
    {
        const quote::AnswerMemoScope scope(memo);
        ASSERT_NO_THROW(kestrava::require_live_snapshot(QStringLiteral("AAA")));
    }
    const int one_lookup = data_requests();
    ASSERT_GT(one_lookup, 0);
    controller->share_answers_with_next_run(memo);
    for (const int expected : {one_lookup, 2 * one_lookup}) {
        std::vector<TradeRecord> refreshed;
        QStringList failures;
        bool done = false;
        ASSERT_TRUE(start({active_trade("AAA", false)}, refreshed, failures, done));
        ASSERT_TRUE(pump_until([&] { return done; }, 30000));
        ASSERT_EQ(refreshed.size(), 1u);
        EXPECT_EQ(refreshed[0].live_snapshot.at("spot_price"), 101.5);
        EXPECT_EQ(data_requests(), expected);
    }
}

// A symbol without data fails its trades (each an issue, none applied) without a second lookup.
TEST_F(RefreshServerTest, AFailedSymbolIsLookedUpOnceAndItsTradesKeepTheirSnapshots)
{
    serve_symbol(server, "GOOD");
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 6; ++i) {
        trades.push_back(active_trade(i % 2 == 0 ? "GOOD" : "GONE", false));
    }
    std::vector<TradeRecord> refreshed;
    QStringList failures;
    bool done = false;
    ASSERT_TRUE(start(trades, refreshed, failures, done));
    ASSERT_TRUE(pump_until([&] { return done; }, 30000));
    ASSERT_EQ(refreshed.size(), 3u);
    for (const TradeRecord& trade : refreshed) {
        EXPECT_EQ(trade.symbol, "GOOD");
    }
    EXPECT_EQ(failures, QStringList(3, QStringLiteral("GONE: Could not load market data for GONE.")));
    EXPECT_EQ(count_requests(server).chart.at("GONE"), 1);
}

// A service that never answers: the run does not hold the GUI thread, and a cancel ends its
// requests in flight at once instead of after their deadlines.
TEST_F(RefreshServerTest, CancelStopsASilentRunPromptlyAndTheGuiStaysFree)
{
    server.set_handler([](const FakeQuoteServer::Request& request) -> std::optional<Response> {
        if (request.path == "/" || request.path == "/v1/test/getcrumb") {
            return std::nullopt;
        }
        return Response::hang();
    });
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 40; ++i) {
        trades.push_back(active_trade(ticker(i), false));
    }
    std::vector<TradeRecord> refreshed;
    QStringList failures;
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(start(trades, refreshed, failures, done));
    EXPECT_LT(clock.elapsed(), 500) << "start only hands the work to the pool";

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    ASSERT_TRUE(pump_until([&] {
        int hanging = 0;
        for (const auto& request : server.requests()) {
            hanging += is_session(request) ? 0 : 1;
        }
        return hanging >= 2;
    }));
    test_support::pump_for(300);
    EXPECT_GE(ticks, 5) << "the GUI thread kept serving its events while the requests hung";
    EXPECT_TRUE(controller->is_running());

    clock.restart();
    controller->cancel_active();
    ASSERT_TRUE(pool.waitForDone(2000)) << "the workers end at once, not after the 4 s lookup deadline";
    EXPECT_LT(clock.elapsed(), 1500);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
}
