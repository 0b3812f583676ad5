/*
 * Covers ticker search in three layers: building the request URL, parsing the answer into hits,
 * and the worker that joins the two over HTTP and reports through signals. The parser is fed small
 * written answers, recorded ones and malformed ones. The worker talks to a loopback server, which
 * it reaches through an environment variable that replaces the service's origin. Since that
 * variable belongs to the whole process, the fixtures clear it so that one test does not steer the
 * next.
 */
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/json.h"
#include "market/search_answers.h"
#include "market/ticker_lookup.h"
#include "support/fake_quote_server.h"

using market::parse_ticker_search_response;
using market::TickerLookupResult;
using market::yahoo_search_url;
using test_support::APPLE_ANSWER;
using test_support::FUNDS_ANSWER;

namespace {

// Cuts the URL down to the part from the question mark on, so the encoding cases do not depend on
// the origin.
QString query_of(const QString& url)
{
    return url.mid(url.indexOf('?'));
}

// An origin override already set in the environment would change the URLs, so it is cleared before
// each test.
class SearchUrlTest : public ::testing::Test {
protected:
    void SetUp() override { qunsetenv("KESTRAVA_QUOTE_BASE_URL"); }
};

}  // namespace

// Spaces become %20, not a plus sign, and a literal plus is encoded as %2B. A slash stays as it
// is. Blanks are kept here too, because trimming is the worker's task and not the URL builder's.
TEST_F(SearchUrlTest, EncodesTheQueryAndKeepsTheKeyOrder)
{
    struct Case {
        QString query;
        int count;
        QString expected_query;
    };
    const Case cases[] = {
        {"AT&T inc", 20, "?q=AT%26T%20inc&quotesCount=20&newsCount=0&listsCount=0&enableFuzzyQuery=true"},
        {"BRK/B", 20, "?q=BRK/B&quotesCount=20&newsCount=0&listsCount=0&enableFuzzyQuery=true"},
        {"a_b.c-d~e+f=g?h#i%", 5,
         "?q=a_b.c-d~e%2Bf%3Dg%3Fh%23i%25&quotesCount=5&newsCount=0&listsCount=0&enableFuzzyQuery=true"},
        {QString::fromUtf8("Nestlé"), 20,
         "?q=Nestl%C3%A9&quotesCount=20&newsCount=0&listsCount=0&enableFuzzyQuery=true"},
        {"  ", 20, "?q=%20%20&quotesCount=20&newsCount=0&listsCount=0&enableFuzzyQuery=true"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(query_of(yahoo_search_url(c.query, c.count)), c.expected_query) << c.query.toStdString();
    }
    // Called without a count, the builder asks for 20 quotes.
    const QString url = yahoo_search_url("apple");
    EXPECT_TRUE(url.startsWith("https://")) << url.toStdString();
    EXPECT_TRUE(url.contains("/v1/finance/search?q=apple&quotesCount=20&")) << url.toStdString();
}

TEST_F(SearchUrlTest, WorkerClampsMaxResultsAndTrimsTheQuery)
{
    // Zero and negative limits are raised to 1, while 50 passes unchanged.
    const struct {
        int given;
        int kept;
    } cases[] = {{0, 1}, {-7, 1}, {1, 1}, {20, 20}, {50, 50}};
    for (const auto& c : cases) {
        market::YahooLookupWorker worker(QStringLiteral(" apple "), c.given);
        EXPECT_EQ(worker.max_results(), c.kept);
        EXPECT_EQ(worker.query(), "apple");
    }
    EXPECT_EQ(market::YahooLookupWorker(QStringLiteral("x")).max_results(), 20);
}

TEST_F(SearchUrlTest, BaseUrlOverrideReplacesTheOrigin)
{
    // The trailing slash is deliberate: joining it to the path must not produce a double slash.
    qputenv("KESTRAVA_QUOTE_BASE_URL", "http://127.0.0.1:5555/");
    EXPECT_EQ(
        yahoo_search_url("QQQ", 3),
        "http://127.0.0.1:5555/v1/finance/search?q=QQQ&quotesCount=3&newsCount=0&listsCount=0&enableFuzzyQuery=true");
    qunsetenv("KESTRAVA_QUOTE_BASE_URL");
}

TEST(SearchParse, AnswersKeepOnlyStocksAndFunds)
{
    // Five entries go in and two come out. The long name wins over the short one, which the
    // service cuts off for AAPU, and the display name of the exchange wins over its code.
    const auto apple = parse_ticker_search_response(APPLE_ANSWER);
    // Options are dropped, and so is the hit without a symbol.
    ASSERT_EQ(apple.size(), 2);
    EXPECT_EQ(apple[0], (TickerLookupResult{"AAPL", "Apple Inc.", "NASDAQ", "EQUITY"}));
    EXPECT_EQ(apple[1], (TickerLookupResult{"AAPU", "Direxion Daily AAPL Bull 2X Shares", "NASDAQ", "ETF"}));

    const auto funds = parse_ticker_search_response(FUNDS_ANSWER);
    ASSERT_EQ(funds.size(), 4);
    EXPECT_EQ(funds[0], (TickerLookupResult{"QQQ", "Invesco QQQ Trust", "NASDAQ", "ETF"}));
    // This entry has no long name, so the short one is used.
    EXPECT_EQ(funds[3], (TickerLookupResult{"QLD", "ProShares Ultra QQQ", "NYSEArca", "ETF"}));
}

// Whatever search answers the recorded folder holds: each one reads, and every hit kept is a
// stock or fund the answer lists, under its symbol in capitals. Refusals (429, 404) are not hits.
TEST(SearchParse, EveryRecordedAnswerReads)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present("search-"));
    int read = 0;
    for (const std::string& file : test_support::recorded_fixture_files("search-")) {
        const auto recorded = test_support::recorded_fixture(file);
        // Files that are not a recorded 200 answer with a body are skipped, not failed; the count
        // after the loop makes sure that some were read.
        if (!recorded || !recorded->is_object() || recorded->value("status", 0) != 200 || !recorded->contains("body")) {
            continue;
        }
        const Json& doc = (*recorded)["body"];
        QList<TickerLookupResult> hits;
        ASSERT_NO_THROW(hits = parse_ticker_search_response(doc.dump())) << file;
        const Json quotes = doc.is_object() ? doc.value("quotes", Json::array()) : Json::array();
        // Parsing can drop entries but never adds any.
        EXPECT_LE(hits.size(), static_cast<qsizetype>(quotes.size())) << file;
        for (const TickerLookupResult& hit : hits) {
            EXPECT_FALSE(hit.symbol.isEmpty()) << file;
            EXPECT_EQ(hit.symbol, hit.symbol.trimmed().toUpper()) << file;
            EXPECT_TRUE(hit.quote_type.isEmpty() || hit.quote_type == "EQUITY" || hit.quote_type == "ETF")
                << file << ": " << hit.quote_type.toStdString();
            // The listed symbol gets the same trimming and upper-casing as the hit, since the
            // service may send it in another form. The type is checked before the string is read,
            // as some entries have no symbol.
            const bool listed = std::any_of(quotes.begin(), quotes.end(), [&](const Json& q) {
                return q.is_object() && q.value("symbol", Json()).is_string() &&
                       QString::fromStdString(q["symbol"].get<std::string>()).trimmed().toUpper() == hit.symbol;
            });
            EXPECT_TRUE(listed) << file << ": " << hit.symbol.toStdString();
        }
        ++read;
    }
    // Without this the test would pass even if the loop had skipped each file.
    EXPECT_GT(read, 0) << "no recorded search answer in " << test_support::quote_fixtures_dir()
                       << " was answered (200)";
}

// Of eight entries four are kept. The type is matched with its exact case, so "Equity" is dropped,
// but an entry with no type at all stays. Two hits with the same symbol both stay, in their order.
TEST(SearchParse, HitRules)
{
    const std::string body = R"({"quotes": [
        {"symbol": " msft ", "quoteType": "EQUITY", "shortname": "Microsoft", "exchange": "NMS"},
        {"symbol": "X1", "quoteType": "Equity", "longname": "wrong case"},
        {"symbol": "X2", "quoteType": "MUTUALFUND"},
        {"symbol": "   ", "quoteType": "EQUITY"},
        {"quoteType": "EQUITY", "longname": "no symbol"},
        {"symbol": "NONAME"},
        {"symbol": "DUP", "quoteType": "ETF", "longname": "  ", "shortname": "", "name": " Dup One ", "exchDisp": "  ", "exchange": "PCX"},
        {"symbol": "DUP", "quoteType": "ETF", "longname": null, "shortname": false, "name": 0, "exchDisp": "", "exchange": " PCX "}
    ]})";
    const auto hits = parse_ticker_search_response(body);
    ASSERT_EQ(hits.size(), 4);
    EXPECT_EQ(hits[0], (TickerLookupResult{"MSFT", "Microsoft", "NMS", "EQUITY"}));
    EXPECT_EQ(hits[1], (TickerLookupResult{"NONAME", "", "", ""}));
    // exchDisp of blanks wins over exchange and trims to nothing.
    EXPECT_EQ(hits[2], (TickerLookupResult{"DUP", "Dup One", "", "ETF"}));
    // Null, false and 0 count as absent names and do not fail the answer. An empty exchDisp,
    // unlike one of blanks, gives way to exchange, which is trimmed.
    EXPECT_EQ(hits[3], (TickerLookupResult{"DUP", "", "PCX", "ETF"}));
}

TEST(SearchParse, AnswersWithoutQuotesOrWithBadUtf8)
{
    // A missing quotes key means no hits; a quotes key holding null is an error, as the malformed
    // cases show.
    EXPECT_TRUE(parse_ticker_search_response(R"({"count": 0})").isEmpty());
    // The bytes sit in an ordinary literal because a raw string does not interpret escapes.
    // Neither can occur in UTF-8, and each becomes one replacement character, so two are expected
    // in the name.
    const std::string bad =
        std::string(R"({"quotes":[{"symbol":"SAP","quoteType":"EQUITY","longname":"SAP )") + "\xff\xfe" + R"( SE"}]})";
    const auto hits = parse_ticker_search_response(bad);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].name, QString::fromUtf8("SAP \xEF\xBF\xBD\xEF\xBF\xBD SE"));
}

TEST(SearchParse, MalformedAnswersFail)
{
    // Covers text that is not JSON, a wrong top level, a wrong type for quotes, and wrong types
    // inside an entry. One bad entry fails the whole answer; it is not skipped like an entry of an
    // unwanted type.
    const char* bodies[] = {
        "not json",
        "[1, 2]",
        R"({"quotes": null})",
        R"({"quotes": {"symbol": "A"}})",
        R"({"quotes": ["AAPL"]})",
        R"({"quotes": [{"symbol": 42}]})",
        R"({"quotes": [{"symbol": "A", "longname": ["x"]}]})",
        R"({"quotes": [{"symbol": "A", "quoteType": true}]})",
    };
    for (const char* body : bodies) {
        EXPECT_THROW(parse_ticker_search_response(body), std::runtime_error) << body;
    }
}

// ---- the worker against a loopback search service ----

namespace {

// has_results separates an empty list that was delivered from no delivery at all, and order
// records the sequence in which the signals came.
struct WorkerOutcome {
    bool has_results = false;
    QList<TickerLookupResult> results;
    QString error;
    int finished = 0;
    QStringList order;
};

// Calls run() directly on the test's own thread. The lambdas run as the signals are emitted, so
// the outcome is complete on return without an event loop. They refer to the local out, so each
// worker is run once.
WorkerOutcome run_worker(market::YahooLookupWorker& worker)
{
    WorkerOutcome out;
    QObject::connect(&worker, &market::YahooLookupWorker::results_ready, [&out](const QList<TickerLookupResult>& r) {
        out.has_results = true;
        out.results = r;
        out.order << "results";
    });
    QObject::connect(&worker, &market::YahooLookupWorker::error, [&out](const QString& message) {
        out.error = message;
        out.order << "error";
    });
    QObject::connect(&worker, &market::YahooLookupWorker::finished, [&out] {
        ++out.finished;
        out.order << "finished";
    });
    worker.run();
    return out;
}

using Response = test_support::FakeQuoteServer::Response;

// The server is a member, so it exists before SetUp asks for its address, and each test starts
// with a new one and a request count of zero. TearDown removes the override, which would otherwise
// point later tests at a server that is gone.
class SearchServerTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("KESTRAVA_QUOTE_BASE_URL", QByteArray::fromStdString(server.base_url())); }
    void TearDown() override { qunsetenv("KESTRAVA_QUOTE_BASE_URL"); }

    int search_requests() const { return server.request_count("/v1/finance/search"); }

    test_support::FakeQuoteServer server;
};

}  // namespace

TEST_F(SearchServerTest, SendsTheQueryWithTheHeadersAndDeliversTheHits)
{
    server.set_route("/v1/finance/search", Response{200, "application/json;charset=utf-8", APPLE_ANSWER});
    // The limit of 0 becomes quotesCount=1 in the request. Two hits still arrive, because the
    // limit is sent to the service and not applied again to its answer.
    market::YahooLookupWorker worker(QStringLiteral(" AT&T inc "), 0);
    const WorkerOutcome out = run_worker(worker);
    EXPECT_EQ(out.order, (QStringList{"results", "finished"}));
    ASSERT_EQ(out.results.size(), 2);
    EXPECT_EQ(out.results[0].symbol, "AAPL");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target,
              "/v1/finance/search?q=AT%26T%20inc&quotesCount=1&newsCount=0&listsCount=0&enableFuzzyQuery=true");
    EXPECT_EQ(requests[0].header("user-agent"), "Mozilla/5.0");
    EXPECT_EQ(requests[0].header("accept"), "application/json,text/plain,*/*");
}

TEST_F(SearchServerTest, BlankQuerySendsNothing)
{
    market::YahooLookupWorker worker(QStringLiteral("   "));
    const WorkerOutcome out = run_worker(worker);
    // A blank query counts as a search with no hits: the empty list is delivered and no error is
    // raised.
    EXPECT_EQ(out.order, (QStringList{"results", "finished"}));
    EXPECT_TRUE(out.results.isEmpty());
    EXPECT_EQ(search_requests(), 0);
}

TEST_F(SearchServerTest, HttpErrorsAreFailuresNeverResults)
{
    for (int status : {404, 429, 500}) {
        // The body is a well-formed answer with no hits, so nothing but the status can cause the
        // error.
        server.script("/v1/finance/search", {Response::json(Json{{"quotes", Json::array()}}, status)});
        market::YahooLookupWorker worker(QStringLiteral("apple"));
        const WorkerOutcome out = run_worker(worker);
        EXPECT_EQ(out.order, (QStringList{"error", "finished"})) << status;
        EXPECT_TRUE(out.error.contains(QString::number(status))) << out.error.toStdString();
        EXPECT_FALSE(out.has_results);
    }
    // The reverse case: the body is not JSON, and the worker must report that as an error with
    // some text in it.
    server.script("/v1/finance/search", {Response::text("<html>busy</html>")});
    market::YahooLookupWorker worker(QStringLiteral("apple"));
    const WorkerOutcome out = run_worker(worker);
    EXPECT_EQ(out.order, (QStringList{"error", "finished"}));
    EXPECT_FALSE(out.error.trimmed().isEmpty());
}

TEST_F(SearchServerTest, InvalidUtf8BodyIsStillRead)
{
    // The byte C3 opens a two-byte sequence, but 28 is a plain parenthesis and cannot continue it,
    // so a replacement character is expected in the name.
    server.set_route("/v1/finance/search",
                     Response::text(std::string(R"({"quotes":[{"symbol":"sap","quoteType":"EQUITY","longname":"SAP )") +
                                    "\xc3\x28" + R"( SE"}]})"));
    market::YahooLookupWorker worker(QStringLiteral("sap"));
    const WorkerOutcome out = run_worker(worker);
    ASSERT_EQ(out.results.size(), 1);
    EXPECT_EQ(out.results[0].symbol, "SAP");
    EXPECT_TRUE(out.results[0].name.contains(QChar(0xFFFD)));
}

TEST_F(SearchServerTest, RedirectsStayOnTheSearchHost)
{
    // Same host: followed.
    server.script("/v1/finance/search", {Response{302, "text/plain", "", {{"Location", "/v1/finance/search2?q=x"}}}});
    server.set_route("/v1/finance/search2", Response{200, "application/json", FUNDS_ANSWER});
    market::YahooLookupWorker same(QStringLiteral("qqq"));
    const WorkerOutcome followed = run_worker(same);
    EXPECT_EQ(followed.order, (QStringList{"results", "finished"})) << followed.error.toStdString();
    EXPECT_EQ(followed.results.size(), 4);

    // Another host, another port or another scheme: refused, and nothing is fetched there.
    test_support::FakeQuoteServer elsewhere;
    // This server would answer with good hits, so a redirect that was wrongly followed would show
    // up as results and in its request count.
    elsewhere.set_route("/v1/finance/search", Response{200, "application/json", FUNDS_ANSWER});
    // The targets differ from the search server in port, host name and scheme, in that order.
    // "localhost" reaches the same machine, but it is not the host the request was sent to, so it
    // is refused as well.
    const std::string targets[] = {
        elsewhere.base_url() + "/v1/finance/search?q=x",
        "http://localhost:" + std::to_string(server.port()) + "/v1/finance/search?q=x",
        "https://127.0.0.1:" + std::to_string(server.port()) + "/v1/finance/search?q=x",
    };
    for (const std::string& target : targets) {
        server.script("/v1/finance/search", {Response{301, "text/plain", "", {{"Location", target}}}});
        market::YahooLookupWorker worker(QStringLiteral("qqq"));
        const WorkerOutcome out = run_worker(worker);
        EXPECT_EQ(out.order, (QStringList{"error", "finished"})) << target;
        EXPECT_TRUE(out.error.contains("redirect")) << out.error.toStdString();
    }
    EXPECT_EQ(elsewhere.request_count("/v1/finance/search"), 0);
}

TEST_F(SearchServerTest, CancelAbortsARequestInFlight)
{
    // The server never answers, so nothing but the flag can end the request early.
    server.set_route("/v1/finance/search", Response::hang());
    market::YahooLookupWorker worker(QStringLiteral("slow"));
    auto flag = worker.cancel_flag();
    // The flag is set from a second thread because run() blocks this one. The delay of 200 ms
    // gives the request time to start.
    std::thread canceller([flag] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        flag->store(true);
    });
    QElapsedTimer timer;
    timer.start();
    const WorkerOutcome out = run_worker(worker);
    // The thread must be joined before it goes out of scope, since destroying a joinable
    // std::thread ends the program.
    canceller.join();
    // The bound leaves ample room above the 200 ms delay, yet fails if the worker sits out a long
    // timeout. A cancelled search ends with error and finished, not with an empty result.
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(out.order, (QStringList{"error", "finished"}));
}

TEST(SearchParse, DeeplyNestedAnswerIsRefusedWithoutCrashing)
{
    // The brackets are balanced, so the text is valid JSON and depth is the one reason to refuse
    // it. Going down 100,000 levels by recursion could exhaust the stack, so the parser has to
    // stop with an ordinary exception before that.
    const std::string deep = "{\"quotes\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    try {
        parse_ticker_search_response(deep);
        ADD_FAILURE() << "a nesting of 100,000 levels was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("nested too deeply"), std::string::npos) << error.what();
    }
}
