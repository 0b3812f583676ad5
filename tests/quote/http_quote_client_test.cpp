// The libcurl quote client against the fake quote server: session handling, failures, time-outs,
// encoding, date ranges and concurrent use.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "net/http_client.h"
#include "net/request_scope.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"

using test_support::FakeQuoteServer;
using Response = FakeQuoteServer::Response;

namespace {

// Points a client at the fake server. Tests with a silent server pass a smaller total_ms, 500 or
// 600, so that they need not sit out the five seconds.
quote::QuoteClientOptions options_for(const FakeQuoteServer& server, long total_ms = 5000)
{
    quote::QuoteClientOptions o;
    o.base_url = server.base_url();
    o.connect_timeout_ms = 2000;
    o.total_timeout_ms = total_ms;
    return o;
}

// The smallest quote answer the tests need: one result and a null error. The result is the same
// whatever symbol is asked for, as the body is fixed when the route is set.
Json quote_body(const std::string& symbol, double price)
{
    return {{"quoteResponse",
             {{"result",
               Json::array({{{"symbol", symbol}, {"regularMarketPrice", price}, {"shortName", symbol + " Inc."}}})},
              {"error", nullptr}}}};
}

// Uses the steady clock, so a change of the system time during a test does not distort the limits
// checked with it.
long elapsed_ms(std::chrono::steady_clock::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// Restores an environment variable when the scope ends.
class ScopedEnv {
public:
    // The members are initialized in the order they are declared, and all before the body runs, so
    // the old value is read before qputenv replaces it. The name is kept as a pointer and must
    // outlive the object, which a string literal does.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing. The
        // flag tells the two apart, so a variable that was not there is removed again and not left
        // behind empty.
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace

TEST(PercentEncode, KeepsUnreservedAndEncodesTheRest)
{
    struct Case {
        const char* in;
        const char* keep;
        const char* out;
    };
    // The second column names characters to let through besides the unreserved ones: with "/" the
    // text x/y stays as it is, without it the slash becomes %2F. Encoding goes byte by byte, so
    // the two UTF-8 bytes of the accented letter give %C3%A9.
    const Case cases[] = {
        {"^VIX", "", "%5EVIX"}, {"BRK-B", "", "BRK-B"}, {"EURUSD=X", "", "EURUSD%3DX"},   {"a b&c", "", "a%20b%26c"},
        {"x/y", "/", "x/y"},    {"x/y", "", "x%2Fy"},   {"caf\xC3\xA9", "", "caf%C3%A9"}, {"A.b_c~1", "", "A.b_c~1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::percent_encode(c.in, c.keep), c.out) << c.in;
    }
}

TEST(HttpQuoteClient, SymbolsArePercentEncodedInPathsAndQueries)
{
    FakeQuoteServer server;
    for (const char* s : {"^VIX", "BRK-B", "EURUSD=X"}) {
        server.serve_history(s, test_support::make_daily_history(s, QDate(2024, 3, 15), {10, 11, 12}));
        server.set_route("/v7/finance/quote", Response::json(quote_body("EURUSD=X", 1.08)));
    }
    quote::HttpQuoteClient client(options_for(server));
    for (const char* s : {"^VIX", "BRK-B", "EURUSD=X"}) {
        auto h = client.history(s, quote::HistoryRequest::by_period("1y"));
        ASSERT_TRUE(h.ok()) << s << ": " << h.error();
        EXPECT_EQ(h->size(), 3u);
    }
    auto q = client.fast_quote("EURUSD=X");
    ASSERT_TRUE(q.ok()) << q.error();
    EXPECT_DOUBLE_EQ(*q->last_price, 1.08);

    std::vector<std::string> targets;
    for (const auto& r : server.requests()) {
        targets.push_back(r.target);
    }
    auto sent = [&](const std::string& piece) {
        return std::any_of(targets.begin(), targets.end(),
                           [&](const std::string& t) { return t.find(piece) != std::string::npos; });
    };
    // The question mark at the end of each chart piece marks where the symbol stops, so a longer
    // symbol that begins the same way would not match.
    EXPECT_TRUE(sent("/v8/finance/chart/%5EVIX?"));
    EXPECT_TRUE(sent("/v8/finance/chart/BRK-B?"));
    EXPECT_TRUE(sent("/v8/finance/chart/EURUSD%3DX?"));
    EXPECT_TRUE(sent("symbols=EURUSD%3DX"));
}

TEST(HttpQuoteClient, DateRangeEndIsExclusiveAndEmptyRangeIsNotAFailure)
{
    FakeQuoteServer server;
    // Ten weekdays ending Friday 15 March 2024, closes 1..10.
    server.serve_history("AAPL",
                         test_support::make_daily_history("AAPL", QDate(2024, 3, 15), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    quote::HttpQuoteClient client(options_for(server));

    // Closes 1 to 5 fall on 4 to 8 March and 6 to 10 on 11 to 15 March. The range from the 14th up
    // to, but not including, the 15th therefore holds the single close 9.
    auto day = client.history("AAPL", quote::HistoryRequest::by_range(QDate(2024, 3, 14), QDate(2024, 3, 15)));
    ASSERT_TRUE(day.ok()) << day.error();
    ASSERT_EQ(day->size(), 1u);
    EXPECT_EQ(day->bars[0].close, 9.0);
    // A daily bar is stamped with midnight in the exchange's time zone, not in UTC.
    EXPECT_EQ(day->bars[0].time, QDateTime(QDate(2024, 3, 14), QTime(0, 0), QTimeZone("America/New_York")));

    auto week = client.history("AAPL", quote::HistoryRequest::by_range(QDate(2024, 3, 11), QDate(2024, 3, 16)));
    ASSERT_TRUE(week.ok());
    EXPECT_EQ(week->closes(), (std::vector<double>{6, 7, 8, 9, 10}));

    // A range that holds no trading day is answered with success and no bars, so callers have to
    // check for an empty history apart from a failed one.
    auto saturday = client.history("AAPL", quote::HistoryRequest::by_range(QDate(2024, 3, 16), QDate(2024, 3, 17)));
    ASSERT_TRUE(saturday.ok()) << saturday.error();
    EXPECT_TRUE(saturday->empty());
}

TEST(HttpQuoteClient, MissingValuesAreNaNAndLiveBarOfTheSameDayIsFolded)
{
    FakeQuoteServer server;
    const QTimeZone ny("America/New_York");
    const qint64 mon = QDateTime(QDate(2024, 3, 11), QTime(9, 30), ny).toSecsSinceEpoch();
    const qint64 tue = QDateTime(QDate(2024, 3, 12), QTime(9, 30), ny).toSecsSinceEpoch();
    const qint64 tue_live = QDateTime(QDate(2024, 3, 12), QTime(15, 59), ny).toSecsSinceEpoch();
    // The lists run in parallel: the entry at index i of each column belongs to the timestamp at
    // index i. Monday has no close, and both Tuesday entries have no open.
    Json body = {
        {"chart",
         {{"result",
           Json::array(
               {{{"meta", {{"symbol", "X"}, {"exchangeTimezoneName", "America/New_York"}, {"dataGranularity", "1d"}}},
                 {"timestamp", {mon, tue, tue_live}},
                 {"indicators",
                  {{"quote", Json::array({{{"open", {1.0, nullptr, nullptr}},
                                           {"high", {2.0, 3.0, 4.0}},
                                           {"low", {0.5, 1.5, 1.0}},
                                           {"close", {nullptr, 2.5, 3.5}},
                                           {"volume", {100, 200, 50}}}})}}}}})},
          {"error", nullptr}}}};
    server.set_route("/v8/finance/chart/X", Response::json(body));
    quote::HttpQuoteClient client(options_for(server));
    auto h = client.history("X", quote::HistoryRequest::by_period("5d"));
    ASSERT_TRUE(h.ok()) << h.error();
    ASSERT_EQ(h->size(), 2u);
    // Monday's null close becomes NaN and the bar stays, with its open of 1.0 intact.
    EXPECT_TRUE(std::isnan(h->bars[0].close));
    EXPECT_EQ(h->bars[0].open, 1.0);
    // The two Tuesday entries fold into one bar: the later close 3.5, the higher high of 3.0 and
    // 4.0, the lower low of 1.5 and 1.0, and the volumes added, 200 + 50 = 250. Its time is the
    // day's midnight, not 9:30 or 15:59.
    EXPECT_EQ(h->bars[1].close, 3.5);
    EXPECT_EQ(h->bars[1].high, 4.0);
    EXPECT_EQ(h->bars[1].low, 1.0);
    EXPECT_EQ(h->bars[1].volume, 250.0);
    EXPECT_EQ(h->bars[1].time, QDateTime(QDate(2024, 3, 12), QTime(0, 0), ny));
}

TEST(HttpQuoteClient, ServiceFailuresBecomeErrorTexts)
{
    struct Case {
        const char* name;
        Response response;
        const char* expect_in_error;
    };
    const Json not_found = {
        {"chart",
         {{"result", nullptr},
          {"error", {{"code", "Not Found"}, {"description", "No data found, symbol may be delisted"}}}}}};
    // Where the service describes its error, that description is expected in the text, under
    // status 404 and 200 alike; without one the status has to do. The last column is just a piece
    // of the message, so the words around it are free to change.
    const Case cases[] = {
        {"404 with the service's error", Response::json(not_found, 404), "No data found, symbol may be delisted"},
        {"500 without a body", Response::text("", 500), "HTTP 500"},
        {"429 rate limit", Response::text("Too Many Requests", 429), "HTTP 429"},
        {"200 with a body that is not JSON", Response::text("<html>oops</html>", 200), "not JSON"},
        {"200 with an error member", Response::json(not_found, 200), "No data found"},
        {"200 with an empty result", Response::json({{"chart", {{"result", Json::array()}, {"error", nullptr}}}}),
         "No price data"},
        {"200 with a JSON list", Response::json(Json::array({1, 2})), "not a JSON object"},
    };
    // Each case gets a server and a client of its own, so no session or route is carried over from
    // the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeQuoteServer server;
        server.set_route("/v8/finance/chart/AAPL", c.response);
        quote::HttpQuoteClient client(options_for(server));
        auto h = client.history("AAPL", quote::HistoryRequest::by_period("1y"));
        ASSERT_FALSE(h.ok());
        EXPECT_NE(h.error().find(c.expect_in_error), std::string::npos) << h.error();
    }
}

TEST(HttpQuoteClient, EveryOperationFailsCleanlyOnBadAnswers)
{
    FakeQuoteServer server;
    // The crumb is not demanded here, so that what the operations meet is the unreadable body and
    // not a refusal over the session.
    server.set_require_crumb(false);
    for (const char* path : {"/v7/finance/quote", "/v10/finance/quoteSummary/AAPL", "/v7/finance/options/AAPL"}) {
        server.set_route(path, Response::text("not json", 200));
    }
    quote::HttpQuoteClient client(options_for(server));
    EXPECT_FALSE(client.fast_quote("AAPL").ok());
    EXPECT_FALSE(client.company_info("AAPL").ok());
    EXPECT_FALSE(client.option_expirations("AAPL").ok());
    EXPECT_FALSE(client.option_chain("AAPL", "2024-03-15").ok());
    EXPECT_FALSE(client.earnings_dates("AAPL").ok());
    EXPECT_FALSE(client.earnings_calendar("AAPL").ok());

    // The count is taken after the six failing calls, so the check below concerns just the blank
    // symbol and the date that is not in year-month-day order.
    const auto before = server.requests().size();
    EXPECT_FALSE(client.history("  ", quote::HistoryRequest::by_period("1d")).ok());
    EXPECT_FALSE(client.option_chain("AAPL", "15/03/2024").ok());
    EXPECT_EQ(server.requests().size(), before);  // nothing sent for input that cannot be asked
}

TEST(HttpQuoteClient, UnlistedExpirationIsAFailure)
{
    FakeQuoteServer server;
    const qint64 listed = QDateTime(QDate(2024, 3, 15), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    Json body = {{"optionChain",
                  {{"result", Json::array({{{"underlyingSymbol", "AAPL"},
                                            {"expirationDates", {listed}},
                                            {"options", Json::array({{{"expirationDate", listed},
                                                                      {"calls", Json::array()},
                                                                      {"puts", Json::array()}}})}}})},
                   {"error", nullptr}}}};
    server.set_route("/v7/finance/options/AAPL", Response::json(body));
    quote::HttpQuoteClient client(options_for(server));
    // The listed expiration has neither calls nor puts. That is still an answer, so the call
    // succeeds with empty lists.
    auto ok = client.option_chain("AAPL", "2024-03-15");
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_TRUE(ok->calls.empty());
    // The route answers with the chain of 15 March whatever date is asked for. The client must not
    // hand that chain out as the one of 22 March, and its error has to name the day that was asked
    // for.
    auto other = client.option_chain("AAPL", "2024-03-22");
    ASSERT_FALSE(other.ok());
    EXPECT_NE(other.error().find("2024-03-22"), std::string::npos);
}

TEST(HttpQuoteClient, ExpirationListedAtAnotherTimeOfDayIsFetchedByItsOwnEpoch)
{
    FakeQuoteServer server;
    // 20:00 UTC on that day is 1710532800, while its midnight is 1710460800, which is 72000
    // seconds less. A request made with the midnight value would not match the date the handler
    // below waits for.
    const qint64 listed = QDateTime(QDate(2024, 3, 15), QTime(20, 0), QTimeZone::utc()).toSecsSinceEpoch();
    server.set_handler([listed](const FakeQuoteServer::Request& r) -> std::optional<Response> {
        if (r.path != "/v7/finance/options/X") {
            return std::nullopt;
        }
        // Without the exact listed epoch the answer still carries the list of expirations but no
        // chain, which leaves the client to find the right epoch in that list.
        Json options = Json::array();
        if (r.param("date") == std::to_string(listed)) {
            options.push_back(
                {{"expirationDate", listed},
                 {"calls", Json::array({{{"contractSymbol", "X240315C00010000"}, {"strike", 10.0}, {"bid", 1.0}}})},
                 {"puts", Json::array()}});
        }
        return Response::json(
            {{"optionChain",
              {{"result", Json::array({{{"expirationDates", {listed}}, {"options", options}}})}, {"error", nullptr}}}});
    });
    quote::HttpQuoteClient client(options_for(server));
    auto chain = client.option_chain("X", "2024-03-15");
    ASSERT_TRUE(chain.ok()) << chain.error();
    ASSERT_EQ(chain->calls.size(), 1u);
    EXPECT_EQ(*chain->calls[0].strike, 10.0);
    // Two requests are expected: one whose answer gives the list, and one with the epoch taken
    // from it, the sole date for which the handler returns contracts.
    EXPECT_EQ(server.request_count("/v7/finance/options/X"), 2);
    EXPECT_FALSE(client.option_chain("X", "2024-03-22").ok());
}

TEST(HttpQuoteClient, ServerThatNeverAnswersFailsWithinTheTimeOut)
{
    FakeQuoteServer server;
    server.set_route("/v8/finance/chart/AAPL", Response::hang());
    server.set_route("/v7/finance/quote", Response::hang());
    // A limit of 600 ms for each request. The bounds of 3000 ms below leave room for a slow
    // machine and, with the quote, for the handshake, yet still catch a call that does not give
    // up.
    quote::HttpQuoteClient client(options_for(server, 600));

    auto start = std::chrono::steady_clock::now();
    auto h = client.history("AAPL", quote::HistoryRequest::by_period("1y"));
    EXPECT_FALSE(h.ok());
    EXPECT_NE(h.error().find("timed out"), std::string::npos) << h.error();
    EXPECT_LT(elapsed_ms(start), 3000);

    start = std::chrono::steady_clock::now();
    auto q = client.fast_quote("AAPL");  // session handshake first, then the silent request
    EXPECT_FALSE(q.ok());
    EXPECT_LT(elapsed_ms(start), 3000);
}

TEST(HttpQuoteClient, SilentCrumbEndpointFailsWithinTheTimeOut)
{
    FakeQuoteServer server;
    server.script("/v1/test/getcrumb", {Response::hang()});
    quote::HttpQuoteClient client(options_for(server, 600));
    const auto start = std::chrono::steady_clock::now();
    auto q = client.fast_quote("AAPL");
    EXPECT_FALSE(q.ok());
    // The error has to name the crumb, which tells a failed handshake from a quote request that
    // failed on its own.
    EXPECT_NE(q.error().find("crumb"), std::string::npos) << q.error();
    EXPECT_LT(elapsed_ms(start), 3000);
}

TEST(HttpQuoteClient, StaleCrumbIsRenewedOnceThenTheRequestSucceeds)
{
    FakeQuoteServer server;
    server.set_route("/v7/finance/quote", Response::json(quote_body("AAPL", 171.5)));
    quote::HttpQuoteClient client(options_for(server));
    ASSERT_TRUE(client.fast_quote("AAPL").ok());
    EXPECT_EQ(client.session_fetch_count(), 1);
    EXPECT_EQ(server.request_count("/v1/test/getcrumb"), 1);

    server.rotate_session();  // the crumb in use is now stale: 401
    // Clears the requests of the first call, so that the indexes 0 to 3 below refer to the second
    // call alone.
    server.clear_requests();
    auto q = client.fast_quote("AAPL");
    ASSERT_TRUE(q.ok()) << q.error();
    EXPECT_DOUBLE_EQ(*q->last_price, 171.5);
    // This counter belongs to the client and is not touched by clear_requests: the first handshake
    // and the renewal make two.
    EXPECT_EQ(client.session_fetch_count(), 2);
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 4u);  // 401, front page, crumb, retry
    EXPECT_EQ(reqs[0].path, "/v7/finance/quote");
    EXPECT_EQ(reqs[1].path, "/");
    EXPECT_EQ(reqs[2].path, "/v1/test/getcrumb");
    // server.crumb() is read after the rotation, so this proves that the retry carried the new
    // crumb and not the stale one again.
    EXPECT_EQ(reqs[3].param("crumb"), server.crumb());

    // Later calls reuse the renewed session.
    ASSERT_TRUE(client.fast_quote("AAPL").ok());
    EXPECT_EQ(client.session_fetch_count(), 2);
}

TEST(HttpQuoteClient, A401AfterRenewalIsAFailureNotALoop)
{
    FakeQuoteServer server;
    server.set_route("/v7/finance/quote", Response::json(quote_body("AAPL", 1.0)));
    server.script("/v7/finance/quote", {Response::text("Unauthorized", 401), Response::text("Unauthorized", 401)});
    quote::HttpQuoteClient client(options_for(server));
    auto q = client.fast_quote("AAPL");
    ASSERT_FALSE(q.ok());
    EXPECT_NE(q.error().find("401"), std::string::npos) << q.error();
    // The first 401 leads to a renewal and one retry; the second 401 is then reported. That makes
    // two handshakes and two quote requests, where a client that kept renewing would go on through
    // the script.
    EXPECT_EQ(client.session_fetch_count(), 2);
    EXPECT_EQ(server.request_count("/v7/finance/quote"), 2);
    // The script is spent: the next call succeeds on the session it has.
    EXPECT_TRUE(client.fast_quote("AAPL").ok());
}

TEST(HttpQuoteClient, ManyThreadsShareOneSessionAndAllSucceed)
{
    FakeQuoteServer server;
    server.set_route("/v7/finance/quote", Response::json(quote_body("AAPL", 171.5)));
    server.serve_history("AAPL", test_support::make_daily_history("AAPL", QDate(2024, 3, 15), {1, 2, 3}));
    // A slow crumb answer makes the threads meet at the handshake.
    server.set_handler([](const FakeQuoteServer::Request& r) -> std::optional<Response> {
        if (r.path == "/v1/test/getcrumb") {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return std::nullopt;
    });
    quote::HttpQuoteClient client(options_for(server));

    constexpr int kThreads = 16;
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 3; ++k) {
                // Threads with an even number ask for quotes and the others for histories, eight
                // of each, so both kinds of request run side by side on one client.
                bool good = (i % 2 == 0) ? client.fast_quote("AAPL").ok()
                                         : client.history("AAPL", quote::HistoryRequest::by_period("1y")).ok();
                if (good) {
                    ++ok;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // 16 threads with 3 calls each make 48 successes. The counts below show that the threads
    // arriving during the handshake used its outcome and did not start another.
    EXPECT_EQ(ok.load(), kThreads * 3);
    EXPECT_EQ(client.session_fetch_count(), 1);
    EXPECT_EQ(server.request_count("/v1/test/getcrumb"), 1);
    EXPECT_EQ(server.request_count("/"), 1);
}

TEST(HttpQuoteClient, StaleCrumbUnderConcurrencyIsRenewedOnce)
{
    FakeQuoteServer server;
    server.set_route("/v7/finance/quote", Response::json(quote_body("AAPL", 2.0)));
    quote::HttpQuoteClient client(options_for(server));
    ASSERT_TRUE(client.fast_quote("AAPL").ok());
    // The client still holds the old crumb, so all twelve threads may set out with it and be
    // refused at nearly the same time.
    server.rotate_session();

    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 12; ++i) {
        threads.emplace_back([&] {
            if (client.fast_quote("AAPL").ok()) {
                ++ok;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(ok.load(), 12);
    // One handshake for the first call and one for all twelve threads. A thread refused with the
    // old crumb has to notice that another one has already renewed it, or the count would rise
    // with the number of threads.
    EXPECT_EQ(client.session_fetch_count(), 2);
}

TEST(HttpQuoteClient, BaseUrlEnvironmentVariableRedirectsEveryRequest)
{
    FakeQuoteServer server;
    server.serve_history("AAPL", test_support::make_daily_history("AAPL", QDate(2024, 3, 15), {5, 6}));
    server.set_route("/v7/finance/quote", Response::json(quote_body("AAPL", 6.0)));
    // The value ends in a slash, which origin_for has to drop: paths begin with a slash
    // themselves, and the two would meet as a double one. The object is declared after the server,
    // so the variable is restored before the server goes away.
    ScopedEnv env("KESTRAVA_QUOTE_BASE_URL", QByteArray::fromStdString(server.base_url() + "/"));
    quote::HttpQuoteClient client;  // default options: the variable decides the origin
    EXPECT_EQ(client.origin_for("https://query2.finance.yahoo.com"), server.base_url());
    auto h = client.history("AAPL", quote::HistoryRequest::by_period("1y"));
    ASSERT_TRUE(h.ok()) << h.error();
    EXPECT_EQ(h->closes(), (std::vector<double>{5, 6}));
    ASSERT_TRUE(client.fast_quote("AAPL").ok());
    EXPECT_EQ(server.request_count("/"), 1);  // the session handshake went there too
}

TEST(HttpQuoteClient, CompanyInfoMergesSummaryAndQuoteFields)
{
    FakeQuoteServer server;
    // The summary groups its fields by module. Company info lifts them into one flat object, takes
    // the raw number out of a wrapper such as {"raw": 1.9}, and leaves out an empty object, which
    // carries no value.
    Json summary = {{"quoteSummary",
                     {{"result", Json::array({{{"price",
                                                {{"maxAge", 1},
                                                 {"longName", "Apple Inc."},
                                                 {"regularMarketChangePercent", {{"raw", 0.015}, {"fmt", "1.50%"}}}}},
                                               {"financialData",
                                                {{"recommendationKey", "buy"},
                                                 {"recommendationMean", {{"raw", 1.9}}},
                                                 {"targetLowPrice", Json::object()}}}}})},
                      {"error", nullptr}}}};
    server.set_route("/v10/finance/quoteSummary/AAPL", Response::json(summary));
    Json q = quote_body("AAPL", 171.5);
    // The same field comes in two units: the summary has the fraction 0.015, the quote has 1.5
    // percent. The merged result must be in percent, whichever source supplied it.
    q["quoteResponse"]["result"][0]["regularMarketChangePercent"] = 1.5;
    q["quoteResponse"]["result"][0]["earningsTimestamp"] = 1738272600;
    server.set_route("/v7/finance/quote", Response::json(q));
    quote::HttpQuoteClient client(options_for(server));
    auto info = client.company_info("AAPL");
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ((*info)["longName"], "Apple Inc.");
    EXPECT_EQ((*info)["recommendationKey"], "buy");
    EXPECT_EQ((*info)["recommendationMean"], 1.9);
    EXPECT_EQ((*info)["regularMarketChangePercent"], 1.5);  // percent units, from the quote
    EXPECT_EQ((*info)["earningsTimestamp"], 1738272600);
    EXPECT_EQ((*info)["regularMarketPrice"], 171.5);
    EXPECT_FALSE(info->contains("maxAge"));
    EXPECT_FALSE(info->contains("targetLowPrice"));
    EXPECT_FALSE(info->contains("lastPrice"));
    const auto reqs = server.requests();
    const auto summary_req = std::find_if(reqs.begin(), reqs.end(),
                                          [](const auto& r) { return r.path == "/v10/finance/quoteSummary/AAPL"; });
    // Stops the test before the iterator is used, since the end of the list must not be
    // dereferenced.
    ASSERT_NE(summary_req, reqs.end());
    EXPECT_NE(summary_req->param("modules").find("financialData"), std::string::npos);

    // The summary alone suffices when the quote endpoint fails, and vice versa.
    server.set_route("/v7/finance/quote", Response::text("", 500));
    auto partial = client.company_info("AAPL");
    ASSERT_TRUE(partial.ok());
    EXPECT_EQ((*partial)["longName"], "Apple Inc.");
    // With the quote gone the value is worked out from the summary, 0.015 times 100. It is
    // compared as a double because the product may be off in the last bit.
    EXPECT_DOUBLE_EQ((*partial)["regularMarketChangePercent"].get<double>(), 1.5);  // the fraction in percent
    server.set_route("/v10/finance/quoteSummary/AAPL", Response::text("", 404));
    // The quote route still answers 500 at this point, so neither source is left and the whole
    // call has to fail.
    EXPECT_FALSE(client.company_info("AAPL").ok());
}

TEST(DefaultClient, IsTheRealClientUntilReplaced)
{
    // Setting null drops a client that an earlier test may have installed; the next
    // default_client() call then has to give a real one. The cast yields null for any other kind
    // of client.
    quote::set_default_client(nullptr);
    EXPECT_NE(dynamic_cast<quote::HttpQuoteClient*>(quote::default_client().get()), nullptr);
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    {
        test_support::ScopedDefaultQuoteClient scope(fake);
        EXPECT_EQ(quote::default_client(), fake);
    }
    // Leaving the inner block ends the replacement, although the test still holds the fake through
    // its own pointer.
    EXPECT_NE(quote::default_client(), fake);
    EXPECT_NE(dynamic_cast<quote::HttpQuoteClient*>(quote::default_client().get()), nullptr);
}

TEST(HttpQuoteClient, HistoryDoesNotWaitForASlowSessionHandshake)
{
    FakeQuoteServer server;
    server.serve_history("AAPL", test_support::make_daily_history("AAPL", QDate(2024, 3, 15), {1, 2}));
    server.set_route("/v7/finance/quote", Response::json(quote_body("AAPL", 2.0)));
    // The delayed answer carries the server's current crumb, so the handshake is slow but ends
    // well and the quote succeeds in the end.
    Response slow_crumb = Response::text(server.crumb());
    slow_crumb.delay_ms = 1500;
    server.script("/v1/test/getcrumb", {slow_crumb});
    quote::HttpQuoteClient client(options_for(server));

    std::thread quoting([&] { EXPECT_TRUE(client.fast_quote("AAPL").ok()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the handshake is under way
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.history("AAPL", quote::HistoryRequest::by_period("1y")).ok());
    // About 300 ms of the 1500 ms delay have passed when the history is asked for. If it waited
    // for the handshake it would need some 1200 ms more, which is over this limit.
    EXPECT_LT(elapsed_ms(start), 1000);
    quoting.join();
}

TEST(HttpQuoteClient, DeeplyNestedOrEndlessAnswersFailWithoutCrashing)
{
    FakeQuoteServer server;
    server.set_require_crumb(false);
    // 100000 open brackets would take a parser that calls itself for each level as many calls
    // deep, enough to run out of stack. The answer has to be refused for its depth before that
    // happens.
    const std::string brackets(100000, '[');
    const char* paths[] = {"/v7/finance/quote", "/v8/finance/chart/AAPL", "/v10/finance/quoteSummary/AAPL"};
    for (const char* path : paths) {
        server.set_route(path, Response::text(brackets));
    }
    quote::HttpQuoteClient client(options_for(server));
    const auto q = client.fast_quote("AAPL");
    const auto h = client.history("AAPL", quote::HistoryRequest::by_period("1y"));
    const auto c = client.company_info("AAPL");
    for (const std::string& error : {q.error(), h.error(), c.error()}) {
        EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    }
    EXPECT_FALSE(q.ok() || h.ok() || c.ok());

    for (const char* path : paths) {
        // White space may come before a JSON value, so nothing in this text is wrong by itself and
        // it does not end. The size limit has to stop the transfer; the error text checked below
        // shows that it was this limit and not the time-out.
        server.set_route(path, Response::endless(std::string(256 * 1024, ' ')));
    }
    const auto start = std::chrono::steady_clock::now();
    const auto endless = client.fast_quote("AAPL");
    EXPECT_FALSE(endless.ok());
    EXPECT_NE(endless.error().find("too large"), std::string::npos) << endless.error();
    EXPECT_LT(elapsed_ms(start), 5000);
}

TEST(HttpQuoteClient, UnwrappingAnAnswerIsNotBoundByTheCallStack)
{
    // As deep as an answer may be, with {"raw": ..} wrappers at the bottom.
    Json leaf = {{"raw", 1.5}, {"fmt", "1.50"}};
    Json deep = leaf;
    // Each pass puts the tree so far under "level" and adds an empty object beside it, so there is
    // something to unwrap or drop at every depth and not just at the bottom.
    for (int i = 0; i < 60; ++i) {
        deep = Json{{"level", deep}, {"empty", Json::object()}};
    }
    const Json body = {{"quoteResponse", {{"result", Json::array({{{"symbol", "AAPL"}, {"nested", deep}}})}}}};
    const auto q = quote::parse::quote(body, "AAPL");
    ASSERT_TRUE(q.ok()) << q.error();
    // The walk follows "level" down the 60 wrappers and checks that each has lost its empty
    // object. What remains at the bottom is the plain number 1.5, where the raw/fmt wrapper was.
    const Json* at = &q->fields["nested"];
    for (int i = 0; i < 60; ++i) {
        EXPECT_FALSE(at->contains("empty"));
        at = &(*at)["level"];
    }
    EXPECT_EQ(*at, 1.5);
}

TEST(HttpQuoteClient, FailedHandshakeIsRememberedSoLaterRequestsFailFast)
{
    FakeQuoteServer server;
    // Atomic because the handler reads it while the server answers, on another thread than the
    // test that changes it later.
    std::atomic<bool> crumb_down{true};
    server.set_handler([&crumb_down](const FakeQuoteServer::Request& r) -> std::optional<Response> {
        if (r.path == "/v1/test/getcrumb" && crumb_down) {
            return Response::hang();
        }
        return std::nullopt;
    });
    auto options = options_for(server, 500);
    options.session_retry_after_ms = 60000;
    quote::HttpQuoteClient client(options);

    auto start = std::chrono::steady_clock::now();
    const auto first = client.fast_quote("AAPL");
    EXPECT_FALSE(first.ok());
    // The first call has to wait for the silent crumb request, which is limited to 500 ms; 400
    // leaves some tolerance. This shows that the failure came from a real attempt.
    EXPECT_GE(elapsed_ms(start), 400);
    const int handshakes = server.session_requests();

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        const auto again = client.company_info("AAPL");
        EXPECT_FALSE(again.ok());
        EXPECT_NE(again.error().find("crumb"), std::string::npos) << again.error();
    }
    // Five calls that each tried the handshake again would need about 2500 ms. Staying under 200
    // ms shows that they failed on the remembered outcome, and the unchanged count of session
    // requests confirms it.
    EXPECT_LT(elapsed_ms(start), 200);
    EXPECT_EQ(server.session_requests(), handshakes);
    // A handshake that failed counts as a fetch, but the calls refused from memory do not.
    EXPECT_EQ(client.session_fetch_count(), 1);

    // Once the while has passed the handshake is tried again, and a good one is kept.
    options.session_retry_after_ms = 100;
    quote::HttpQuoteClient quick(options);
    EXPECT_FALSE(quick.fast_quote("AAPL").ok());
    // The pause of 150 ms is longer than the 100 ms for which this second client remembers a
    // failure. The crumb works again before the next call, so that call makes the second fetch and
    // succeeds.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    crumb_down = false;
    server.set_route("/v7/finance/quote", Response::json(quote_body("AAPL", 10.0)));
    const auto recovered = quick.fast_quote("AAPL");
    EXPECT_TRUE(recovered.ok()) << recovered.error();
    EXPECT_EQ(quick.session_fetch_count(), 2);
}

TEST(HttpQuoteClient, ACallWithADeadlineDoesNotWaitOutAnotherThreadsHandshake)
{
    FakeQuoteServer server;
    server.set_handler([](const FakeQuoteServer::Request& r) -> std::optional<Response> {
        if (r.path == "/v1/test/getcrumb") {
            return Response::hang();
        }
        return std::nullopt;
    });
    quote::HttpQuoteClient client(options_for(server, 5000));
    std::thread background([&] { EXPECT_FALSE(client.fast_quote("AAPL").ok()); });
    // Gives the background call time to start the handshake first; otherwise the call below might
    // be the one to run it and would not be waiting for another thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // it holds the session now
    const auto start = std::chrono::steady_clock::now();
    {
        // The limit holds for requests made by this thread inside the block. It ends the wait
        // after 300 ms, while the background handshake could go on for up to 5000 ms.
        net::RequestScope deadline(std::chrono::milliseconds(300));
        EXPECT_FALSE(client.fast_quote("MSFT").ok());
    }
    EXPECT_LT(elapsed_ms(start), 800);
    // The order matters: without the cancel, join would wait until the handshake times out, and
    // requests are allowed again just after the thread has ended, so that it cannot slip through
    // and later tests can send.
    net::cancel_all_requests();  // ends the background handshake at once
    background.join();
    net::allow_requests();
}

TEST(HttpQuoteClient, RedirectsLeavingTheServiceHostAreRefused)
{
    FakeQuoteServer server;
    FakeQuoteServer elsewhere;
    server.set_require_crumb(false);
    elsewhere.set_require_crumb(false);
    // The other server would give a good answer, with a price of 666 that appears nowhere else, so
    // a redirect that was followed would turn the call into a success.
    elsewhere.set_route("/v7/finance/quote", Response::json(quote_body("AAPL", 666.0)));
    server.set_route(
        "/v7/finance/quote",
        Response{302, "text/plain", "", {{"Location", elsewhere.base_url() + "/v7/finance/quote?symbols=AAPL"}}});
    quote::HttpQuoteClient client(options_for(server));
    const auto q = client.fast_quote("AAPL");
    EXPECT_FALSE(q.ok());
    EXPECT_NE(q.error().find("redirect"), std::string::npos) << q.error();
    // Not one request reached the other server: the redirect is refused before it is followed, so
    // nothing about the request is passed on.
    EXPECT_EQ(elsewhere.request_count("/v7/finance/quote"), 0);
}
