#pragma once
// A fake quote service on 127.0.0.1 (plain HTTP, POSIX sockets, one thread per open connection;
// a thread whose connection has ended serves the next one that comes soon after, or ends).
// Include as "support/fake_quote_server.h".
//
// It speaks the service's session handshake: GET / sets the session cookie, GET
// /v1/test/getcrumb answers the crumb to a caller that sends that cookie, and every /v7/ and
// /v10/ request must carry the current cookie and crumb or is answered 401. rotate_session()
// makes the crumb in use stale, as the service does after a while.
//
// Answers come, in this order, from: a custom handler; scripted answers queued for a path
// (401-then-success, 404, 500, a body that is not JSON, an answer that never comes); the routes
// (recorded fixture files, synthetic histories, fixed answers); else 404 with a JSON error.
//
//   test_support::FakeQuoteServer server;
//   server.add_fixture(test_support::quote_fixtures_dir() + "/chart-AAPL.json");
//   quote::HttpQuoteClient client({server.base_url(), 2000, 5000});
#include <QDateTime>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"
#include "quote/quote_client.h"
#include "support/lingering_threads.h"

namespace test_support {

class FakeQuoteServer {
public:
    struct Request {
        std::string method;
        std::string target;                                        // as sent: path and query
        std::string path;                                          // percent-decoded path
        std::map<std::string, std::string> params;                 // percent-decoded query parameters
        std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
        std::string header(const std::string& name) const;         // first value, name case-insensitive
        std::string param(const std::string& name) const;
        // The path and the query without the session's crumb: two requests alike ask the same.
        std::string asked() const;
        // The symbol a data request is about (history, quote, summary, options); none for others,
        // the session's among them.
        std::string symbol() const;
    };

    struct Response {
        int status = 200;
        std::string content_type = "application/json;charset=utf-8";
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        int delay_ms = 0;           // wait before answering
        bool never_answer = false;  // keep the connection open and silent until the server stops
        // Send `body` again and again, without a length, until the client or the server stops;
        // with `repeat_interval_ms` a pause between the pieces (a trickle).
        bool repeat_body = false;
        int repeat_interval_ms = 0;

        static Response json(const Json& body, int status = 200);
        static Response text(std::string body, int status = 200);
        static Response hang();
        static Response endless(std::string piece, int interval_ms = 0);
    };

    using Handler = std::function<std::optional<Response>(const Request&)>;

    // Listens on 127.0.0.1, on `port` or (0) on a free one; throws when it cannot.
    explicit FakeQuoteServer(int port = 0);
    ~FakeQuoteServer();
    FakeQuoteServer(const FakeQuoteServer&) = delete;
    FakeQuoteServer& operator=(const FakeQuoteServer&) = delete;

    std::string base_url() const;  // "http://127.0.0.1:<port>"
    int port() const { return port_; }

    // Serves a recorded file ({"url", "status", "content_type", "body" | "body_text"}) at the
    // path of its URL. A getCrumb file sets the crumb. False when it cannot be read. With several
    // files on one path the request picks: quote by its symbols, options by `date` (no date: the
    // file without one), chart by `interval`, search by the query named in the file name
    // (search-AAPL.json answers q=AAPL); quoteSummary merges the files of the modules asked for.
    // Otherwise the first file added answers, whatever the query.
    bool add_fixture(const std::string& file_path, std::string* error = nullptr);
    // The same from a document held in memory, under the file name `name` (search-<query>.json
    // answers that query): a test's own small answers take the routes recorded files take.
    bool add_recorded(const Json& recorded, const std::string& name, std::string* error = nullptr);
    // Every *.json file of a folder; the number added.
    int add_fixture_folder(const std::string& dir, std::string* error = nullptr);
    // A fixed answer for a decoded path (any query).
    void set_route(const std::string& path, Response response);
    // Bars served at /v8/finance/chart/<symbol>, cut to period1..period2 when the request has them.
    void serve_history(const std::string& symbol, const quote::PriceHistory& history);
    // Answers queued for a path, used one per request before the route.
    void script(const std::string& path, std::vector<Response> responses);
    void set_handler(Handler handler);

    void set_crumb(const std::string& crumb);
    std::string crumb() const;
    // New cookie and crumb: requests with the old ones get 401 until the client renews.
    void rotate_session();
    // Off: /v7/ and /v10/ requests are served without checking cookie and crumb.
    void set_require_crumb(bool on);
    // On: a connection stays open after an answer and serves the client's next request on it, as
    // the service does (a connection is closed when the client asks, or idle for 10 s). Off (the
    // default): every answer closes its connection.
    void set_keep_alive(bool on) { keep_alive_ = on; }
    // The first answer on each connection waits this much longer, as a far service's first answer
    // waits for the connection's set-up (its TCP and TLS handshakes).
    void set_connection_delay_ms(int ms) { connection_delay_ms_ = ms; }

    // Connection threads alive now: serving, or waiting a moment for the next connection.
    std::size_t worker_threads() const;
    // Connections accepted since the start.
    int connections() const { return connections_accepted_.load(); }

    std::vector<Request> requests() const;
    int request_count(const std::string& path) const;  // decoded path, exact
    int session_requests() const;                      // GET / and /v1/test/getcrumb
    void clear_requests();                             // and the peak below
    // The most requests answered at the same moment since the start or the last clear_requests().
    int peak_requests_in_flight() const;

private:
    void accept_loop();
    void serve_connection(int fd);
    // Reads and answers the next request on `fd` (`data`: what was read past the one before);
    // true when the connection stays open for another.
    bool serve_request(int fd, std::string& data, bool first_on_connection);
    Response answer(const Request& request);
    std::optional<Response> fixture_answer(const Request& request) const;  // caller holds mutex_

    struct Fixture {
        Response response;
        std::string file_name;
        std::map<std::string, std::string> params;  // of the recorded URL
    };
    void write_response(int fd, const Response& response, bool keep_alive = false);
    void write_endless(int fd, const Response& response);

    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> in_flight_{0};
    std::atomic<int> peak_in_flight_{0};
    std::atomic<int> connections_accepted_{0};
    std::thread accept_thread_;
    // Ended (and so emptied) before the rest of the server.
    std::unique_ptr<LingeringThreads> connections_;

    mutable std::mutex mutex_;
    std::condition_variable stop_cv_;
    std::vector<Request> requests_;
    std::map<std::string, Response> routes_;
    std::map<std::string, std::vector<Fixture>> fixtures_;
    std::map<std::string, std::deque<Response>> scripts_;
    std::map<std::string, quote::PriceHistory> histories_;
    Handler handler_;
    std::string cookie_;
    std::string crumb_;
    int session_generation_ = 1;
    bool require_crumb_ = true;
    std::atomic<bool> keep_alive_{false};
    std::atomic<int> connection_delay_ms_{0};
};

// A /v8/finance/chart body for `history` (meta with symbol, currency, exchangeTimezoneName and
// dataGranularity; time stamps in epoch seconds; NaN written as null).
Json make_chart_body(const quote::PriceHistory& history);

// The folder of recorded responses named at run time: $KESTRAVA_QUOTE_FIXTURES when set, else
// KESTRAVA_DEFAULT_QUOTE_FIXTURES (tests/fixtures/quote of the source tree), whether it exists or not.
std::string named_quote_fixtures_dir();

// That folder, absolute; empty when it does not exist.
std::string quote_fixtures_dir();

// Why `folder` cannot serve as a folder of recorded responses: there is none at that path, it is
// not a folder, or it cannot be listed; empty when it can.
std::string recorded_folder_problem(const std::string& folder);

// Whether the recorded-responses folder holds a file whose name starts with `prefix` and ends in
// .json; the failure says what is missing where. The recorded answers are part of the source tree,
// so a test that reads them fails without them instead of skipping:
//   ASSERT_TRUE(test_support::recorded_fixtures_present("options-"));
::testing::AssertionResult recorded_fixtures_present(const std::string& prefix = {});

// The recorded response `file_name` in that folder ({"url", "status", ...}); none when the file
// cannot be read or is not JSON.
std::optional<Json> recorded_fixture(const std::string& file_name);

// Its "body", as JSON text; none when the file cannot be read or holds no JSON body.
std::optional<std::string> recorded_fixture_body(const std::string& file_name);

// The names of the recorded files in that folder whose name starts with `prefix` and ends in
// .json, sorted; empty when there is no folder. Another recording holds other symbols and dates,
// so tests outside the quote client's own take what is there instead of naming files.
std::vector<std::string> recorded_fixture_files(const std::string& prefix);

// A recorded document {"url", "status", "content_type", "body"} for a test's own answer at `url`.
Json recorded_answer(const std::string& url, const Json& body, int status = 200);

}  // namespace test_support
