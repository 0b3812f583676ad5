// The loopback fake quote service that the chain loader's tests, the chain load bench and the
// demonstration program (fake_quote_server) run against: it must outlive thousands of
// connections, and its synthetic histories and recorded chains must meet its recorded quotes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/values.h"
#include "market/market_snapshot.h"
#include "option_chain/market_calendar.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/quote_answers.h"
#include "support/recorded_market.h"
#include "support/synthetic_market.h"
#include "support/synthetic_market.h"
#include "support/temp_tree.h"
#include "trade/trade_market_data.h"

using test_support::FakeQuoteServer;
using test_support::SyntheticMarket;

namespace {

// One request on a connection of its own; true when an answer came back.
bool one_connection(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        const std::string request = "GET /nothing-here HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buf[512];
            ssize_t n = 0;
            while ((n = ::recv(fd, buf, sizeof(buf), 0)) > 0) {
                answered = true;
            }
        }
    }
    ::close(fd);
    return answered;
}

// Two requests sent one after the other on one connection, each once the answer before it is
// whole; the answers that came back, each as far as its body.
std::vector<std::string> two_requests_on_one_connection(int port)
{
    std::vector<std::string> answers;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return answers;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        for (const char* path : {"/first", "/second"}) {
            const std::string request = std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
                break;
            }
            std::string answer;
            char buf[512];
            ssize_t n = 0;
            while (answer.find("\r\n\r\n") == std::string::npos ||
                   answer.size() < answer.find("\r\n\r\n") + 4 + std::string(path).size()) {
                if ((n = ::recv(fd, buf, sizeof(buf), 0)) <= 0) {
                    break;
                }
                answer.append(buf, static_cast<size_t>(n));
            }
            if (answer.empty()) {
                break;
            }
            answers.push_back(answer);
        }
    }
    ::close(fd);
    return answers;
}

// Address space of this process in kB (VmSize), 0 when it cannot be read.
long long address_space_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            return line.mid(7).trimmed().split(' ').front().toLongLong();
        }
    }
    return 0;
}

std::shared_ptr<quote::HttpQuoteClient> client_of(const FakeQuoteServer& server)
{
    return std::make_shared<quote::HttpQuoteClient>(quote::QuoteClientOptions{server.base_url(), 2000, 10000});
}

QDate ny_day(const QDateTime& time)
{
    return time.toTimeZone(QTimeZone("America/New_York")).date();
}

}  // namespace

// The chain load bench's reference client keeps one connection for all its requests, as a
// client of the real service does; a server that closed it after each answer would make it
// connect again for each without saying so. Off, each answer still closes its connection.
TEST(FakeQuoteServerLife, KeepAliveServesTheNextRequestOnTheSameConnection)
{
    for (const bool keep_alive : {true, false}) {
        FakeQuoteServer server;
        server.set_keep_alive(keep_alive);
        server.set_handler([](const FakeQuoteServer::Request& r) -> std::optional<FakeQuoteServer::Response> {
            return FakeQuoteServer::Response::text(r.path);
        });
        const std::vector<std::string> answers = two_requests_on_one_connection(server.port());
        ASSERT_FALSE(answers.empty()) << keep_alive;
        EXPECT_NE(answers[0].find("\r\n\r\n/first"), std::string::npos) << answers[0];
        if (keep_alive) {
            ASSERT_EQ(answers.size(), 2u);
            EXPECT_NE(answers[0].find("Connection: keep-alive"), std::string::npos) << answers[0];
            EXPECT_NE(answers[1].find("\r\n\r\n/second"), std::string::npos) << answers[1];
        } else {
            EXPECT_EQ(answers.size(), 1u);
            EXPECT_NE(answers[0].find("Connection: close"), std::string::npos) << answers[0];
        }
    }
}

// Each connection had a thread that was joined only when the server stopped: a few thousand
// connections held gigabytes of thread stacks until the server died of std::system_error.
// Threads are kept a moment for the next connection. Connections that come side by side, also
// while earlier ones are still open and others wait to be handed on, are each served at once.
TEST(FakeQuoteServerLife, BurstsOfConnectionsAreServedSideBySide)
{
    constexpr int kBurst = 8;
    FakeQuoteServer server;
    std::mutex mutex;
    std::condition_variable all_in;
    int inside = 0;
    bool met = true;
    server.set_handler([&](const FakeQuoteServer::Request&) -> std::optional<FakeQuoteServer::Response> {
        std::unique_lock<std::mutex> lock(mutex);
        ++inside;
        all_in.notify_all();
        // Every connection of the burst is being answered at the same time, or none could go on.
        if (!all_in.wait_for(lock, std::chrono::seconds(5), [&] { return inside % kBurst == 0; })) {
            met = false;
        }
        return FakeQuoteServer::Response::text("ok");
    });
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> clients;
        std::atomic<int> answered{0};
        for (int i = 0; i < kBurst; ++i) {
            clients.emplace_back([&] { answered += one_connection(server.port()) ? 1 : 0; });
        }
        for (std::thread& t : clients) {
            t.join();
        }
        EXPECT_EQ(answered.load(), kBurst) << "round " << round;
        EXPECT_LE(server.worker_threads(), static_cast<std::size_t>(kBurst)) << "round " << round;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(met);
    EXPECT_EQ(inside, 3 * kBurst);
}

TEST(FakeQuoteServerLife, ThousandsOfSequentialConnectionsKeepFewThreads)
{
    FakeQuoteServer server;
    ASSERT_TRUE(one_connection(server.port()));
    const long long before_kb = address_space_kb();
    constexpr int kConnections = 3000;
    const auto start = std::chrono::steady_clock::now();
    int answered = 0;
    for (int i = 0; i < kConnections && std::chrono::steady_clock::now() - start < std::chrono::seconds(60); ++i) {
        answered += one_connection(server.port()) ? 1 : 0;
    }
    EXPECT_EQ(answered, kConnections);
    // Finished threads are joined: a handful at most are left, and their stacks are gone.
    const auto settle = std::chrono::steady_clock::now();
    while (server.worker_threads() > 2 && std::chrono::steady_clock::now() - settle < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LE(server.worker_threads(), 2u);
    if (before_kb > 0) {
        EXPECT_LT(address_space_kb() - before_kb, 1024LL * 1024) << "kB of address space kept";
    }
    EXPECT_EQ(server.request_count("/nothing-here"), kConnections + 1);
}

// A recorded quote (244.6 at the close of Friday 14 February 2025, up 1.27 % from 241.53) and the
// synthetic history of the same symbol: one market, whatever is asked.
class SyntheticMarketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDateTime close(QDate(2025, 2, 14), QTime(16, 0), QTimeZone("America/New_York"));
        const Json quote = test_support::quote_answer("AAPL", {{"regularMarketPrice", 244.6},
                                                               {"regularMarketPreviousClose", 241.53},
                                                               {"regularMarketChange", 3.0700073},
                                                               {"regularMarketChangePercent", 1.2710667},
                                                               {"regularMarketTime", close.toSecsSinceEpoch()},
                                                               {"exchangeTimezoneName", "America/New_York"},
                                                               {"shortName", "Apple Inc."}});
        const Json recorded = test_support::recorded_answer(test_support::quote_url("AAPL"), quote);
        ASSERT_TRUE(server_.add_recorded(recorded, "quote-AAPL.json"));
        ASSERT_EQ(market_.add_recorded_quote(recorded), 1);
        server_.set_handler([this](const FakeQuoteServer::Request& r) { return market_.chart_answer(r); });
        client_ = client_of(server_);
    }

    quote::PriceHistory history(const quote::HistoryRequest& request)
    {
        auto h = client_->history("AAPL", request);
        EXPECT_TRUE(h.ok()) << (h.ok() ? std::string() : h.error());
        return h.ok() ? *h : quote::PriceHistory{};
    }

    FakeQuoteServer server_;
    SyntheticMarket market_;
    std::shared_ptr<quote::HttpQuoteClient> client_;
};

TEST_F(SyntheticMarketTest, HistoriesEndAtTheRecordedQuote)
{
    const auto quote = client_->fast_quote("AAPL");
    ASSERT_TRUE(quote.ok());
    ASSERT_TRUE(quote->last_price);
    EXPECT_EQ(*quote->last_price, 244.6);
    const auto info = client_->company_info("AAPL");
    ASSERT_TRUE(info.ok());
    EXPECT_EQ((*info)["regularMarketPrice"], 244.6);  // the company panel's spot

    for (const char* range : {"1y", "1mo", "5d"}) {
        const quote::PriceHistory daily = history(quote::HistoryRequest::by_period(range, "1d"));
        ASSERT_FALSE(daily.bars.empty()) << range;
        EXPECT_EQ(ny_day(daily.bars.back().time), QDate(2025, 2, 14)) << range;
        EXPECT_EQ(daily.bars.back().close, 244.6) << range;
    }
    const quote::PriceHistory year = history(quote::HistoryRequest::by_period("1y", "1d"));
    EXPECT_GT(year.bars.size(), 240u);
    const quote::PriceHistory session = history(quote::HistoryRequest::by_period("1d", "5m"));
    ASSERT_FALSE(session.bars.empty());
    EXPECT_EQ(ny_day(session.bars.back().time), QDate(2025, 2, 14));
    EXPECT_EQ(session.bars.back().close, 244.6);
}

TEST_F(SyntheticMarketTest, AnyDatesAskedForHaveTheSameCloses)
{
    // Long before the recording, across it, and after it up to today.
    struct Case {
        QDate first;
        QDate end;
    };
    const Case cases[] = {{QDate(2019, 12, 20), QDate(2020, 1, 10)},
                          {QDate(2022, 2, 15), QDate(2022, 3, 16)},
                          {QDate(2025, 2, 3), QDate(2025, 2, 28)},
                          {QDate::currentDate().addDays(-30), QDate::currentDate()}};
    const quote::PriceHistory year = history(quote::HistoryRequest::by_period("1y", "1d"));
    for (const Case& c : cases) {
        const quote::PriceHistory h = history(quote::HistoryRequest::by_range(c.first, c.end, "1d"));
        EXPECT_GE(h.bars.size(), 10u) << c.first.toString(Qt::ISODate).toStdString();
        for (const quote::PriceBar& bar : h.bars) {
            const QDate day = ny_day(bar.time);
            EXPECT_LE(day, QDate::currentDate());
            EXPECT_EQ(bar.close, market_.close_on("AAPL", day)) << day.toString(Qt::ISODate).toStdString();
            EXPECT_GT(bar.close, 0.0);
        }
    }
    // The same day through a range and through dates.
    const quote::PriceBar& early = year.bars.front();
    const quote::PriceHistory around =
        history(quote::HistoryRequest::by_range(ny_day(early.time).addDays(-3), ny_day(early.time).addDays(3), "1d"));
    bool met = false;
    for (const quote::PriceBar& bar : around.bars) {
        if (ny_day(bar.time) == ny_day(early.time)) {
            EXPECT_EQ(bar.close, early.close);
            met = true;
        }
    }
    EXPECT_TRUE(met);
    // Nothing after today, however far the dates reach.
    const quote::PriceHistory ahead = history(
        quote::HistoryRequest::by_range(QDate::currentDate().addDays(-5), QDate::currentDate().addYears(1), "1d"));
    for (const quote::PriceBar& bar : ahead.bars) {
        EXPECT_LE(ny_day(bar.time), QDate::currentDate());
    }
}

// The day change the entry's company panel shows from the quote is the one Market View's "Today"
// reckons from the history's last two closes.
TEST_F(SyntheticMarketTest, TheLastTwoClosesGiveTheQuotesDayChange)
{
    const auto info = client_->company_info("AAPL");
    ASSERT_TRUE(info.ok()) << info.error();
    const double quoted = (*info)["regularMarketChangePercent"].get<double>();
    EXPECT_NEAR(quoted, 1.2710667, 1e-6);
    const Json snapshot = market::load_market_context_snapshot(QStringLiteral("AAPL"), false, client_.get());
    ASSERT_TRUE(snapshot.contains("move_today_pct")) << snapshot.dump();
    EXPECT_NEAR(snapshot["move_today_pct"].get<double>(), quoted, 0.005);
    for (const char* range : {"5d", "1y"}) {
        const quote::PriceHistory daily = history(quote::HistoryRequest::by_period(range, "1d"));
        ASSERT_GE(daily.bars.size(), 2u) << range;
        EXPECT_EQ(daily.bars[daily.bars.size() - 2].close, 241.53) << range;
    }
    // The day's session opens where the day before closed.
    const quote::PriceHistory session = history(quote::HistoryRequest::by_period("1d", "5m"));
    ASSERT_FALSE(session.bars.empty());
    EXPECT_EQ(session.bars.front().open, 241.53);
}

// Whichever of its fields a quote gives its day change in, the day before closes there.
TEST(SyntheticMarketQuotes, ThePreviousCloseFollowsTheQuotesChange)
{
    const QDate day(2025, 2, 14);
    const QDateTime close(day, QTime(16, 0), QTimeZone("America/New_York"));
    struct Case {
        const char* what;
        Json fields;
    };
    const Case cases[] = {
        {"all three",
         {{"regularMarketPreviousClose", 229.92},
          {"regularMarketChange", -1.24},
          {"regularMarketChangePercent", -0.5393}}},
        {"previous close", {{"regularMarketPreviousClose", 229.92}}},
        {"change", {{"regularMarketChange", -1.24}}},
        {"change percent", {{"regularMarketChangePercent", -0.5393}}},
        {"wrapped", {{"regularMarketPreviousClose", {{"raw", 229.92}, {"fmt", "229.92"}}}}},
    };
    for (const Case& c : cases) {
        Json fields = c.fields;
        fields["regularMarketPrice"] = 228.68;
        fields["regularMarketTime"] = close.toSecsSinceEpoch();
        SyntheticMarket market;
        ASSERT_EQ(market.add_recorded_quote(test_support::recorded_answer(test_support::quote_url("GOOG"),
                                                                          test_support::quote_answer("GOOG", fields))),
                  1)
            << c.what;
        const quote::PriceHistory daily = market.daily("GOOG", day.addDays(-7), day, QDate(2026, 1, 5));
        ASSERT_GE(daily.bars.size(), 2u) << c.what;
        EXPECT_EQ(daily.bars.back().close, 228.68) << c.what;
        EXPECT_NEAR(daily.bars[daily.bars.size() - 2].close, 229.92, 0.005) << c.what;
        EXPECT_EQ(ny_day(daily.bars[daily.bars.size() - 2].time), QDate(2025, 2, 13)) << c.what;
    }
}

// The exchange's closed days have no bar, however a history is asked for: a bar on Christmas Day
// made the program show it as the market's last day.
TEST_F(SyntheticMarketTest, NoBarOnAWeekendOrAnExchangeHoliday)
{
    // The weekdays the exchange was closed on in the year before the recorded quote and after it.
    const std::set<QDate> closed = {QDate(2024, 3, 29),  QDate(2024, 5, 27),  QDate(2024, 6, 19),  QDate(2024, 7, 4),
                                    QDate(2024, 9, 2),   QDate(2024, 11, 28), QDate(2024, 12, 25), QDate(2025, 1, 1),
                                    QDate(2025, 1, 9),   QDate(2025, 1, 20),  QDate(2025, 2, 17),  QDate(2025, 4, 18),
                                    QDate(2025, 5, 26),  QDate(2025, 6, 19),  QDate(2025, 7, 4),   QDate(2025, 9, 1),
                                    QDate(2025, 11, 27), QDate(2025, 12, 25), QDate(2026, 1, 1)};
    // Early closes and the days around holidays are trading days.
    const QDate open[] = {QDate(2024, 3, 28),  QDate(2024, 7, 3),   QDate(2024, 12, 24), QDate(2024, 12, 26),
                          QDate(2025, 1, 10),  QDate(2025, 4, 17),  QDate(2025, 4, 21),  QDate(2025, 7, 3),
                          QDate(2025, 11, 28), QDate(2025, 12, 24), QDate(2025, 12, 26), QDate(2026, 1, 2)};
    const quote::PriceHistory histories[] = {
        history(quote::HistoryRequest::by_period("1y", "1d")),
        history(quote::HistoryRequest::by_range(QDate(2025, 2, 10), QDate(2025, 7, 10), "1d")),
        history(quote::HistoryRequest::by_range(QDate(2025, 8, 25), QDate(2026, 1, 10), "1d"))};
    std::set<QDate> seen;
    for (const quote::PriceHistory& h : histories) {
        for (const quote::PriceBar& bar : h.bars) {
            const QDate day = ny_day(bar.time);
            EXPECT_LE(day.dayOfWeek(), 5) << day.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(closed.count(day), 0u) << day.toString(Qt::ISODate).toStdString();
            seen.insert(day);
        }
    }
    for (const QDate day : open) {
        EXPECT_EQ(seen.count(day), 1u) << day.toString(Qt::ISODate).toStdString();
    }
    // The day before a holiday's bar opens where that day closed.
    const quote::PriceHistory around = history(quote::HistoryRequest::by_range(QDate(2025, 4, 16), QDate(2025, 4, 23)));
    ASSERT_EQ(around.bars.size(), 4u);
    EXPECT_EQ(around.bars[2].open, around.bars[1].close);
}

// Without a recorded quote a symbol's walk ends on the exchange's last trading day up to today.
TEST(SyntheticMarketCalendar, AWalkWithoutAQuoteEndsOnTheLastTradingDay)
{
    struct Case {
        QDate today;
        QDate last;
    };
    const Case cases[] = {{QDate(2026, 12, 27), QDate(2026, 12, 24)},  // the Sunday after a Friday Christmas
                          {QDate(2026, 12, 25), QDate(2026, 12, 24)},  // Christmas Day
                          {QDate(2025, 1, 9), QDate(2025, 1, 8)},      // a day of mourning
                          {QDate(2025, 4, 20), QDate(2025, 4, 17)},    // Easter Sunday, after Good Friday
                          {QDate(2027, 1, 1), QDate(2026, 12, 31)},    // New Year's Day
                          {QDate(2025, 3, 12), QDate(2025, 3, 12)}};   // an open Wednesday
    const SyntheticMarket market;
    for (const Case& c : cases) {
        const std::string when = c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(market.last_day("SPY", c.today), c.last) << when;
        const quote::PriceHistory daily = market.daily("SPY", c.today.addDays(-10), c.today, c.today);
        ASSERT_FALSE(daily.bars.empty()) << when;
        EXPECT_EQ(ny_day(daily.bars.back().time), c.last) << when;
        const quote::PriceHistory session = market.intraday("SPY", 5, c.today);
        ASSERT_FALSE(session.bars.empty()) << when;
        EXPECT_EQ(ny_day(session.bars.back().time), c.last) << when;
        EXPECT_EQ(session.bars.back().close, daily.bars.back().close) << when;
    }
}

// The indexes and funds the market gauge and the market flag read trade at their usual levels when
// nothing was recorded for them: a synthetic VIX of 279 read as a market in panic.
TEST(SyntheticMarketLevels, IndexesStayInTheirUsualRanges)
{
    struct Case {
        const char* symbol;
        double low;
        double high;
    };
    const Case cases[] = {{"^VIX", 10, 80},       {"^VXN", 10, 80},  {"^GSPC", 3500, 9000},   {"SPY", 350, 900},
                          {"^DJI", 25000, 65000}, {"DIA", 250, 650}, {"^IXIC", 11000, 30000}, {"QQQ", 300, 800},
                          {"IWM", 130, 350},      {"XLK", 130, 350}, {"XLF", 28, 75},         {"XLU", 45, 120}};
    const QDate todays[] = {QDate(2025, 6, 2), QDate(2026, 12, 27), QDate(2031, 3, 14)};
    SyntheticMarket market;
    for (const QDate today : todays) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.symbol) + " to " + today.toString(Qt::ISODate).toStdString();
            const quote::PriceHistory year = market.daily(c.symbol, today.addYears(-1), today, today);
            ASSERT_GT(year.bars.size(), 240u) << what;
            for (const quote::PriceBar& bar : year.bars) {
                EXPECT_GE(bar.close, c.low) << what;
                EXPECT_LE(bar.close, c.high) << what;
            }
        }
        // A fund moves with its index, day by day.
        const quote::PriceHistory index = market.daily("^GSPC", today.addMonths(-3), today, today);
        const quote::PriceHistory fund = market.daily("SPY", today.addMonths(-3), today, today);
        ASSERT_EQ(index.bars.size(), fund.bars.size());
        for (std::size_t i = 0; i < index.bars.size(); ++i) {
            EXPECT_NEAR(fund.bars[i].close, index.bars[i].close / 10.0, 0.01) << i;
        }
    }
    // A volatility index, recorded or not, stays in its band over decades, and still moves.
    market.set_anchor("^VXAPL", {QDate(2025, 2, 21), 25.73});
    for (const char* symbol : {"^VIX", "^VXAPL"}) {
        const quote::PriceHistory decades =
            market.daily(symbol, QDate(1995, 1, 3), QDate(2026, 12, 24), QDate(2026, 12, 27));
        ASSERT_GT(decades.bars.size(), 7000u) << symbol;
        double low = 1e9;
        double high = 0.0;
        for (const quote::PriceBar& bar : decades.bars) {
            low = std::min(low, bar.close);
            high = std::max(high, bar.close);
        }
        EXPECT_GE(low, 10.0) << symbol;
        EXPECT_LE(high, 80.0) << symbol;
        EXPECT_GT(high - low, 10.0) << symbol;
    }
}

// What the service answers for the gauge's volatility index today.
TEST(SyntheticMarketLevels, TheServedVixIsAVix)
{
    FakeQuoteServer server;
    SyntheticMarket market;
    server.set_handler([&market](const FakeQuoteServer::Request& r) { return market.chart_answer(r); });
    const auto client = client_of(server);
    const auto h = client->history("^VIX", quote::HistoryRequest::by_period("1y", "1d"));
    ASSERT_TRUE(h.ok()) << h.error();
    ASSERT_FALSE(h->bars.empty());
    EXPECT_EQ(h->bars.back().close, 17.0);
    for (const quote::PriceBar& bar : h->bars) {
        EXPECT_GE(bar.close, 10.0);
        EXPECT_LE(bar.close, 80.0);
    }
}

// An expiration settles against the same market: before the recorded quote (a recorded chain of
// 2022) and after it (its first listed expiration, a week later).
TEST_F(SyntheticMarketTest, SettlementFindsTheCloseOfAnExpirationDay)
{
    test_support::ScopedDefaultQuoteClient scope(client_);
    for (const QDate day : {QDate(2022, 3, 1), QDate(2025, 2, 14), QDate(2025, 2, 21)}) {
        const auto settled = trade::get_settlement_close(QStringLiteral("AAPL"), day);
        ASSERT_TRUE(settled) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(settled->session, day);
        EXPECT_EQ(settled->close, market_.close_on("AAPL", day));
    }
    EXPECT_EQ(trade::get_settlement_close(QStringLiteral("AAPL"), QDate(2025, 2, 14))->close, 244.6);
}

// The anchors of whatever the recorded folder holds are the prices its quote answers give.
TEST(SyntheticMarketRecorded, RecordedQuotesAnchorTheHistories)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present("quote-"));
    const std::string folder = test_support::quote_fixtures_dir();
    FakeQuoteServer server;
    ASSERT_GT(server.add_fixture_folder(folder), 0);
    SyntheticMarket market;
    ASSERT_GT(market.add_recorded_quotes(folder), 0);
    server.set_handler([&market](const FakeQuoteServer::Request& r) { return market.chart_answer(r); });
    const auto client = client_of(server);
    int met = 0;
    for (const std::string& file : test_support::recorded_fixture_files("quote-")) {
        const auto doc = test_support::recorded_fixture(file);
        const Json& results =
            doc ? base::json_member(base::json_member(base::json_member(*doc, "body"), "quoteResponse"), "result")
                : base::json_member(Json(), "result");
        if (!results.is_array()) {
            continue;
        }
        for (const Json& q : results) {
            const std::string symbol = q.value("symbol", std::string());
            const auto anchor = market.anchor(symbol);
            const auto quote = client->fast_quote(symbol);
            if (!anchor || !quote.ok() || !quote->last_price) {
                continue;
            }
            EXPECT_EQ(*quote->last_price, anchor->price) << symbol;
            const auto h = client->history(symbol, quote::HistoryRequest::by_period("1mo", "1d"));
            ASSERT_TRUE(h.ok()) << symbol;
            ASSERT_FALSE(h->bars.empty()) << symbol;
            EXPECT_EQ(h->bars.back().close, *quote->last_price) << symbol;
            EXPECT_EQ(ny_day(h->bars.back().time), anchor->day) << symbol;
            if (const auto pct = base::safe_float(base::json_member(q, "regularMarketChangePercent"));
                pct && h->bars.size() >= 2) {
                const double previous = h->bars[h->bars.size() - 2].close;
                EXPECT_NEAR((h->bars.back().close / previous - 1.0) * 100.0, *pct, 0.01) << symbol;
            }
            ++met;
        }
    }
    EXPECT_GT(met, 0);
}

// The market of the demonstration program, served from a folder of answers of the test's own: a
// quote of GOOG at 228.68, down 0.54 % from 229.92, and a chain recorded on another day, with the
// underlying at 216.58. Either way the program asks for the chains, one market.
class RecordedMarketTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        const QDateTime close(QDate(2025, 2, 14), QTime(16, 0), QTimeZone("America/New_York"));
        const Json quote = test_support::quote_answer("GOOG", {{"regularMarketPrice", 228.68},
                                                               {"regularMarketPreviousClose", 229.92},
                                                               {"regularMarketChange", -1.24},
                                                               {"regularMarketChangePercent", -0.5393},
                                                               {"regularMarketTime", close.toSecsSinceEpoch()},
                                                               {"exchangeTimezoneName", "America/New_York"}});
        write("quote-GOOG.json", test_support::recorded_answer(test_support::quote_url("GOOG"), quote));
        const QDate first(2025, 2, 21);
        const std::vector<QDate> expirations = {first, first.addDays(7), first.addDays(28)};
        Json chain = test_support::options_answer(
            "GOOG", 216.58, expirations, {test_support::option_contract("GOOG", first, 'C', 215, 4.1, 4.0, 4.2)},
            {test_support::option_contract("GOOG", first, 'P', 215, 2.9, 2.8, 3.0)});
        chain["optionChain"]["result"][0]["quote"]["regularMarketTime"] = close.addDays(7).toSecsSinceEpoch();
        write("options-GOOG.json", test_support::recorded_answer(test_support::options_url("GOOG"), chain));
        ASSERT_EQ(test_support::serve_recorded_market(server_, folder_.path().toStdString(), GetParam()), 2);
        client_ = client_of(server_);
    }

    void write(const char* name, const Json& recorded)
    {
        write_file_checked(folder_.filePath(name), QByteArray::fromStdString(recorded.dump()));
    }

    QTemporaryDir folder_;
    FakeQuoteServer server_;
    std::shared_ptr<quote::HttpQuoteClient> client_;
};

TEST_P(RecordedMarketTest, TheQuoteTheChainsAndTheHistoryAreOneMarket)
{
    const auto quote = client_->fast_quote("GOOG");
    ASSERT_TRUE(quote.ok()) << quote.error();
    ASSERT_TRUE(quote->last_price);
    EXPECT_EQ(*quote->last_price, 228.68);

    const auto listed = client_->option_expirations("GOOG");
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed->dates.size(), 3u);
    int answered = 0;
    for (const std::string& expiration : listed->dates) {
        const auto chain = client_->option_chain("GOOG", expiration);
        if (!chain.ok()) {
            continue;  // kept as recorded, only the nearest expiration has a chain
        }
        ++answered;
        EXPECT_EQ(chain->underlying.value("regularMarketPrice", 0.0), 228.68) << expiration;
        EXPECT_EQ(chain->underlying.value("regularMarketChangePercent", 0.0), -0.5393) << expiration;
        ASSERT_EQ(chain->calls.size(), 1u) << expiration;
        if (GetParam()) {
            // Moved to just after today, its market time is before now, on a day the exchange opened.
            EXPECT_GT(QDate::fromString(QString::fromStdString(expiration), Qt::ISODate), QDate::currentDate());
            const qint64 time = chain->underlying.value("regularMarketTime", qint64{0});
            EXPECT_LE(time, QDateTime::currentSecsSinceEpoch()) << expiration;
            EXPECT_TRUE(option_chain::is_market_business_day(ny_day(QDateTime::fromSecsSinceEpoch(time))))
                << expiration << " " << QDateTime::fromSecsSinceEpoch(time).toString(Qt::ISODate).toStdString();
        }
    }
    EXPECT_EQ(answered, GetParam() ? 3 : 1);

    const auto h = client_->history("GOOG", quote::HistoryRequest::by_period("1mo", "1d"));
    ASSERT_TRUE(h.ok()) << h.error();
    ASSERT_GE(h->bars.size(), 2u);
    EXPECT_EQ(h->bars.back().close, 228.68);
    EXPECT_EQ(h->bars[h->bars.size() - 2].close, 229.92);
    // Moved, the history ends on the market's last close up to today, not on the recorded day.
    EXPECT_EQ(ny_day(h->bars.back().time),
              GetParam() ? test_support::SyntheticMarket::last_close_day() : QDate(2025, 2, 14));
}

INSTANTIATE_TEST_SUITE_P(ChainsAsRecordedAndMoved, RecordedMarketTest, ::testing::Bool());

// Whatever the recorded folder holds: a chain of a symbol with a recorded quote holds that quote's
// underlying price, as recorded and moved to after today.
TEST(RecordedMarketFolder, ChainsHoldTheQuotesUnderlyingPrice)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present("options-"));
    const std::string folder = test_support::quote_fixtures_dir();
    for (const bool from_today : {false, true}) {
        FakeQuoteServer server;
        ASSERT_GT(test_support::serve_recorded_market(server, folder, from_today), 0);
        const auto client = client_of(server);
        int met = 0;
        for (const std::string& file : test_support::recorded_fixture_files("options-")) {
            const auto doc = test_support::recorded_fixture(file);
            if (!doc || !doc->contains("url") || !(*doc)["url"].is_string()) {
                continue;
            }
            const QUrl url(QString::fromStdString((*doc)["url"].get<std::string>()));
            const std::string symbol = url.path(QUrl::FullyDecoded).section('/', -1).toStdString();
            const auto quote = client->fast_quote(symbol);
            const auto listed = client->option_expirations(symbol);
            if (!quote.ok() || !quote->last_price || !listed.ok() || listed->empty()) {
                continue;  // no quote of its own, or no expirations
            }
            // Moved, a later expiration is answered too.
            const std::string& expiration =
                listed->dates[from_today ? std::min<std::size_t>(2, listed->dates.size() - 1) : 0];
            const auto chain = client->option_chain(symbol, expiration);
            ASSERT_TRUE(chain.ok()) << symbol << " " << expiration << ": " << chain.error();
            EXPECT_EQ(chain->underlying.value("regularMarketPrice", 0.0), *quote->last_price) << symbol;
            ++met;
        }
        EXPECT_GT(met, 0) << (from_today ? "moved" : "as recorded");
    }
}

// ---- the demonstration program ----

namespace {

struct ProgramRun {
    bool finished = false;  // false: it was still serving after the wait, and was stopped
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs build/bin/fake_quote_server with `args`. It runs without the power to read every file that
// root has, so that a folder closed to its owner is closed to it as well, run by root or not.
ProgramRun run_fake_quote_server(const QStringList& args, const QProcessEnvironment& env, int wait_ms = 5000)
{
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setChildProcessModifier([] {
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    });
    proc.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_quote_server"), args);
    ProgramRun run;
    if (!proc.waitForStarted(5000)) {
        run.err = proc.errorString().toStdString();
        return run;
    }
    run.finished = proc.waitForFinished(wait_ms);
    if (!run.finished) {
        proc.terminate();
        proc.waitForFinished(5000);
    }
    run.exit_code = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    run.out = proc.readAllStandardOutput().toStdString();
    run.err = proc.readAllStandardError().toStdString();
    return run;
}

}  // namespace

// A folder the program cannot serve from is refused at once, with the reason and the path,
// instead of serving an empty market that answers every request 404.
TEST(FakeQuoteServerProgram, RefusesAFolderItCannotServeFrom)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.filePath("chart-AAPL.json");
    write_file_checked(file, "{}");
    const QString empty = tmp.filePath("empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString unused = tmp.filePath("unused");  // only files that are not recorded responses
    write_file_checked(unused + "/notes.txt", "not a recorded response");
    write_file_checked(unused + "/broken.json", "{\"url\": ");
    const QString locked = tmp.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(test_support::named_quote_fixtures_dir()) + "/quote-AAPL.json",
                            locked + "/quote-AAPL.json"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const auto reopen = qScopeGuard([&locked] {
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    const struct {
        QString folder;
        std::vector<std::string> said;
    } cases[] = {
        {tmp.filePath("no-such-folder"), {"No such file or directory"}},
        {file, {"is not a folder"}},
        {locked, {"cannot read the folder", "Permission denied"}},
        {empty, {"holds no recorded response"}},
        {unused, {"holds no recorded response"}},
    };
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const ProgramRun run = run_fake_quote_server({"--port", "0", c.folder}, env);
        EXPECT_TRUE(run.finished) << "still serving: " << run.out;
        if (!run.finished) {
            continue;
        }
        EXPECT_EQ(run.exit_code, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("fake_quote_server: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.folder.toStdString()), std::string::npos) << run.err;
        for (const std::string& words : c.said) {
            EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
        }
    }

    // With no folder given, the one KESTRAVA_QUOTE_FIXTURES names is held to the same rule.
    QProcessEnvironment named = env;
    named.insert("KESTRAVA_QUOTE_FIXTURES", tmp.filePath("no-such-folder"));
    const ProgramRun run = run_fake_quote_server({"--port", "0"}, named);
    ASSERT_TRUE(run.finished) << "still serving: " << run.out;
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(tmp.filePath("no-such-folder").toStdString()), std::string::npos) << run.err;
}

TEST(FakeQuoteServerProgram, ACommandLineMistakeIsAUsageError)
{
    const QString folder = QString::fromStdString(test_support::named_quote_fixtures_dir());
    const struct {
        QStringList args;
        std::string said;
    } cases[] = {
        {{"--port", "0", folder, folder + "/.."}, "one fixture folder only"},
        {{"--port", "0", "--expirations-from-tody", folder}, "unknown option --expirations-from-tody"},
        {{folder, "--port"}, "--port needs a port number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun run = run_fake_quote_server(c.args, QProcessEnvironment::systemEnvironment());
        EXPECT_TRUE(run.finished) << "still serving: " << run.out;
        if (!run.finished) {
            continue;
        }
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: fake_quote_server"), std::string::npos) << run.err;
    }
}

// The folder of the source tree serves, found without being named: what the README's command
// starts.
TEST(FakeQuoteServerProgram, ServesTheRecordedFolderOfTheSourceTree)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("KESTRAVA_QUOTE_FIXTURES");
    const ProgramRun run = run_fake_quote_server({"--port", "0"}, env, 1500);
    EXPECT_FALSE(run.finished) << "exit code " << run.exit_code << ": " << run.err;
    const std::string files = std::to_string(test_support::recorded_fixture_files("").size());
    EXPECT_NE(run.out.find("Fake quote service with " + files + " recorded responses from "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("KESTRAVA_QUOTE_BASE_URL=http://127.0.0.1:"), std::string::npos) << run.out;
}
