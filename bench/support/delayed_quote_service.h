#pragma once
// The quote service the program is pointed at (KESTRAVA_QUOTE_BASE_URL) while a bench times it:
// the tests' loopback fake service (support/fake_quote_server.h) in a process of its own, as a
// real one is, with every answer held back a while, as over the network. It answers every
// symbol's quote and option chain (one expiration, the one the bench journals' open legs carry)
// and made-up price histories (support/synthetic_market.h); the recorded answers of the quote
// fixtures folder answer the rest they hold. Made before the bench starts any thread: it forks.
#include "support/fake_quote_server.h"
#include "support/quote_answers.h"
#include "support/synthetic_market.h"

#include <QDate>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace kestrava::bench {

class DelayedQuoteService {
public:
    DelayedQuoteService(int delay_ms, QDate expiration)
    {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            serve(delay_ms, expiration, ready[1]);
            ::_exit(0);
        }
        ::close(ready[1]);
        int port = 0;
        if (pid_ > 0 && ::read(ready[0], &port, sizeof port) == sizeof port) {
            port_ = port;
        }
        ::close(ready[0]);
    }
    ~DelayedQuoteService()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    DelayedQuoteService(const DelayedQuoteService&) = delete;
    DelayedQuoteService& operator=(const DelayedQuoteService&) = delete;

    bool running() const { return port_ > 0; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    static double spot_of(const std::string& symbol)
    {
        return 100.0 + static_cast<double>(std::hash<std::string>{}(symbol) % 400);
    }

    // One result per symbol of a comma-separated list.
    static Json quotes_answer(const std::string& symbols)
    {
        Json results = Json::array();
        size_t from = 0;
        while (from <= symbols.size()) {
            const size_t comma = std::min(symbols.find(',', from), symbols.size());
            const std::string symbol = symbols.substr(from, comma - from);
            if (!symbol.empty()) {
                const double spot = spot_of(symbol);
                results.push_back(test_support::quote_answer(
                    symbol, {{"shortName", symbol + " Corp"},
                             {"regularMarketPrice", spot},
                             {"regularMarketPreviousClose", spot * 0.99}})["quoteResponse"]["result"][0]);
            }
            from = comma + 1;
        }
        return {{"quoteResponse", {{"result", results}, {"error", nullptr}}}};
    }

    [[noreturn]] static void serve(int delay_ms, QDate expiration, int ready_fd)
    {
        using test_support::FakeQuoteServer;
        FakeQuoteServer server;
        test_support::SyntheticMarket market;
        market.add_recorded_quotes(test_support::quote_fixtures_dir());
        const std::string folder = test_support::quote_fixtures_dir();
        server.set_handler([&](const FakeQuoteServer::Request& r) -> std::optional<FakeQuoteServer::Response> {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            if (auto chart = market.chart_answer(r)) {
                return chart;
            }
            const std::string symbol = r.symbol();
            if (symbol.empty()) {
                return std::nullopt;
            }
            const double spot = spot_of(symbol);
            FakeQuoteServer::Response response;
            if (r.path == "/v7/finance/quote") {
                response.body = quotes_answer(symbol).dump();
                return response;
            }
            if (r.path.rfind("/v7/finance/options/", 0) == 0) {
                response.body =
                    test_support::options_answer(
                        symbol, spot, {expiration},
                        {test_support::option_contract(symbol, expiration, 'C', std::round(spot), 4.0, 3.9, 4.1)},
                        {test_support::option_contract(symbol, expiration, 'P', std::round(spot), 3.0, 2.9, 3.1)})
                        .dump();
                return response;
            }
            return std::nullopt;
        });
        server.add_fixture_folder(folder);
        const int port = server.port();
        if (::write(ready_fd, &port, sizeof port) == sizeof port) {
            ::close(ready_fd);
            while (true) {
                ::pause();  // until the bench ends this process
            }
        }
        ::_exit(1);
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace kestrava::bench
