#pragma once
// The quote service the program is pointed at (KESTRAVA_QUOTE_BASE_URL) while a bench times it:
// the tests' loopback fake service (support/fake_quote_server.h) in a process of its own, as a
// real one is, answering every request after a delay, as over the network, and keeping its
// connections open for the next request, as the real service does. It answers with the recorded
// answers of the quote fixtures folder (tests/fixtures/quote): every symbol of bench_symbols.h
// gets the recorded option chains (15 to 30 expirations, 36 to 61 KB) and quote of the recorded
// symbol it is named with, renamed to it; the chains moved to start after today (or kept as
// recorded), the histories a year or more of daily closes that meet the recorded quote
// (support/synthetic_market.h), and the session, company and search answers as recorded. A data
// request (/v7/, /v10/) is answered only with the session's crumb and cookie, as the real service
// asks; without them the fake service's own check answers 401.
//
// Every request's target goes to `request_log` (when named) as "<steady ns> <target>", the moment
// it came in. Made before the bench starts any thread: it forks.
#include "base/json.h"
#include "bench_symbols.h"
#include "support/fake_quote_server.h"
#include "support/recorded_chains.h"
#include "support/synthetic_market.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrava::bench {

class RecordedQuoteService {
public:
    RecordedQuoteService(int delay_ms, bool expirations_from_today, const std::string& request_log = std::string())
    {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            serve(delay_ms, expirations_from_today, request_log, ready[1]);
            ::_exit(0);
        }
        ::close(ready[1]);
        int port = 0;
        if (pid_ > 0 && ::read(ready[0], &port, sizeof port) == sizeof port) {
            port_ = port;
        }
        ::close(ready[0]);
    }
    ~RecordedQuoteService()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RecordedQuoteService(const RecordedQuoteService&) = delete;
    RecordedQuoteService& operator=(const RecordedQuoteService&) = delete;

    // False when the recorded answers could not be read (missing_answers() says which) or the
    // service did not start.
    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // What a service that cannot start misses, or empty; read in the bench's own process, from the
    // same folder the service reads.
    static std::string missing_answers()
    {
        const std::string folder = test_support::quote_fixtures_dir();
        if (folder.empty()) {
            return "no recorded quote answers: the folder of KESTRAVA_QUOTE_FIXTURES (default tests/fixtures/quote) "
                   "does not exist";
        }
        const Recorded recorded = read_recorded(folder);
        for (const BenchSymbol& s : kBenchSymbols) {
            if (recorded.chains.count(s.recorded) == 0 || recorded.quotes.count(s.recorded) == 0) {
                return std::string("no recorded option chain and quote of ") + s.recorded + " (options-" + s.recorded +
                       "*.json) in " + folder;
            }
        }
        return std::string();
    }

private:
    // The recorded answers, by recorded symbol.
    struct Recorded {
        std::map<std::string, std::vector<Json>> chains;  // options-*.json documents
        std::map<std::string, Json> quotes;               // the quote block: quote-*.json's, else the chain's
        std::map<std::string, std::vector<std::pair<std::string, Json>>> summaries;  // quoteSummary-*, by name
    };

    static std::string path_of(const Json& doc)
    {
        const std::string url = doc.value("url", std::string());
        const size_t host = url.find("://");
        const size_t path = url.find('/', host == std::string::npos ? 0 : host + 3);
        const size_t query = url.find('?', path);
        return path == std::string::npos ? std::string() : url.substr(path, query - path);
    }

    static Recorded read_recorded(const std::string& folder)
    {
        Recorded r;
        const QDir dir(QString::fromStdString(folder));
        for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            const Json doc = Json::parse(file.readAll().toStdString(), nullptr, false);
            if (!doc.is_object() || doc.value("status", 0) != 200 || !doc.contains("body")) {
                continue;
            }
            const std::string path = path_of(doc);
            const Json& body = doc["body"];
            if (path.rfind("/v7/finance/options/", 0) == 0) {
                const Json result = body.value("optionChain", Json::object()).value("result", Json::array());
                if (!result.is_array() || result.empty() || result[0].value("expirationDates", Json()).empty()) {
                    continue;
                }
                const std::string symbol = path.substr(std::string("/v7/finance/options/").size());
                r.chains[symbol].push_back(doc);
                if (result[0].contains("quote")) {
                    r.quotes.emplace(symbol, result[0]["quote"]);  // a quote file's, read later in name order, wins
                }
            } else if (path == "/v7/finance/quote") {
                for (const Json& q : body.value("quoteResponse", Json::object()).value("result", Json::array())) {
                    if (q.is_object() && q.contains("symbol") && q["symbol"].is_string()) {
                        r.quotes[q["symbol"].get<std::string>()] = q;
                    }
                }
            } else if (path.rfind("/v10/finance/quoteSummary/", 0) == 0) {
                r.summaries[path.substr(std::string("/v10/finance/quoteSummary/").size())].emplace_back(
                    name.toStdString(), doc);
            }
        }
        return r;
    }

    static std::string replaced(std::string text, const std::string& from, const std::string& to)
    {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        return text;
    }

    static Json renamed_quote(Json quote, const BenchSymbol& s)
    {
        quote["symbol"] = s.name;
        for (const char* key : {"shortName", "longName", "displayName"}) {
            if (quote.contains(key)) {
                quote[key] = s.company;
            }
        }
        return quote;
    }

    // The recorded chain of `s.recorded` as the chain of `s`: its URL, underlying and contract
    // symbols renamed, its quote that of `s`.
    static Json renamed_chain(Json doc, const BenchSymbol& s, const Json& quote)
    {
        doc["url"] = replaced(doc["url"].get<std::string>(), std::string("/options/") + s.recorded,
                              std::string("/options/") + s.name);
        Json& result = doc["body"]["optionChain"]["result"][0];
        result["underlyingSymbol"] = s.name;
        result["quote"] = quote;
        if (!result.contains("options") || !result["options"].is_array()) {
            return doc;
        }
        for (Json& block : result["options"]) {
            for (const char* side : {"calls", "puts"}) {
                if (!block.contains(side) || !block[side].is_array()) {
                    continue;
                }
                for (Json& c : block[side]) {
                    const std::string contract = c.value("contractSymbol", std::string());
                    if (contract.rfind(s.recorded, 0) == 0) {
                        c["contractSymbol"] = s.name + contract.substr(std::string(s.recorded).size());
                    }
                }
            }
        }
        return doc;
    }

    static Json quote_document(const std::string& symbol, const Json& quote)
    {
        return test_support::recorded_answer(
            "https://query2.finance.yahoo.com/v7/finance/quote?symbols=" + symbol,
            {{"quoteResponse", {{"result", Json::array({quote})}, {"error", nullptr}}}});
    }

    [[noreturn]] static void serve(int delay_ms, bool from_today, const std::string& request_log, int ready_fd)
    {
        using test_support::FakeQuoteServer;
        const std::string folder = test_support::quote_fixtures_dir();
        if (folder.empty() || !missing_answers().empty()) {
            ::_exit(1);
        }
        const Recorded recorded = read_recorded(folder);
        FakeQuoteServer server;
        server.set_keep_alive(true);
        server.add_fixture_folder(folder);  // the session's crumb, search and the rest as recorded
        test_support::RecordedChains chains(from_today);
        test_support::SyntheticMarket market;
        std::map<std::string, Json> quotes;
        for (const BenchSymbol& s : kBenchSymbols) {
            const Json quote = renamed_quote(recorded.quotes.at(s.recorded), s);
            quotes[s.name] = quote;
            market.add_recorded_quote(quote_document(s.name, quote));
            for (const Json& doc : recorded.chains.at(s.recorded)) {
                chains.add_recorded(renamed_chain(doc, s, quote));
            }
            if (s.name != std::string(s.recorded) && recorded.summaries.count(s.recorded) != 0) {
                for (const auto& [name, doc] : recorded.summaries.at(s.recorded)) {
                    Json moved = doc;
                    moved["url"] = replaced(doc["url"].get<std::string>(), std::string("/") + s.recorded + "?",
                                            std::string("/") + s.name + "?");
                    server.add_recorded(moved, replaced(name, s.recorded, s.name));
                }
            }
        }
        if (from_today) {
            market.move_anchors_to_last_close();
        }
        const int log_fd =
            request_log.empty() ? -1 : ::open(request_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        server.set_handler([&](const FakeQuoteServer::Request& r) -> std::optional<FakeQuoteServer::Response> {
            if (log_fd >= 0) {
                const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count();
                const std::string line = std::to_string(now) + " " + r.target + "\n";
                if (::write(log_fd, line.data(), line.size()) < 0) {
                    std::perror("recorded quote service: request log");
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            const bool data = r.path.rfind("/v7/", 0) == 0 || r.path.rfind("/v10/", 0) == 0;
            if (data && (r.param("crumb") != server.crumb() || r.header("cookie").find("A3=") == std::string::npos)) {
                return std::nullopt;  // the fake service's own session check answers it
            }
            if (r.path.rfind("/v7/finance/options/", 0) == 0) {
                return chains.answer(r);
            }
            if (r.path == "/v7/finance/quote") {
                Json result = Json::array();
                const std::string asked = r.param("symbols");
                size_t from = 0;
                while (from <= asked.size()) {
                    const size_t comma = std::min(asked.find(',', from), asked.size());
                    if (const auto q = quotes.find(asked.substr(from, comma - from)); q != quotes.end()) {
                        result.push_back(q->second);
                    }
                    from = comma + 1;
                }
                return FakeQuoteServer::Response::json({{"quoteResponse", {{"result", result}, {"error", nullptr}}}});
            }
            if (auto chart = market.chart_answer(r)) {
                return chart;
            }
            return std::nullopt;
        });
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
