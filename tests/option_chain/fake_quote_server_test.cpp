// The loopback fake quote service that the chain loader's tests, the chain load bench and the
// demonstration program (fake_quote_server) run against: it must outlive thousands of
// connections, and its synthetic histories must meet its recorded quotes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/values.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/quote_answers.h"
#include "support/synthetic_market.h"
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

// A recorded quote (244.6 at the close of Friday 14 February 2025) and the synthetic history of
// the same symbol: one market, whatever is asked.
class SyntheticMarketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDateTime close(QDate(2025, 2, 14), QTime(16, 0), QTimeZone("America/New_York"));
        const Json quote = test_support::quote_answer("AAPL", {{"regularMarketPrice", 244.6},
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
    const std::string folder = test_support::quote_fixtures_dir();
    if (folder.empty() || test_support::recorded_fixture_files("quote-").empty()) {
        GTEST_SKIP() << "no recorded quote answers (quote-*.json) in the folder named by KESTRAVA_QUOTE_FIXTURES";
    }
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
            ++met;
        }
    }
    EXPECT_GT(met, 0);
}
