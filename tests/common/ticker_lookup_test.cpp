/*
 * Covers both ends of a ticker search: the URL built from what the user typed, and the hits read
 * from the JSON answer. The answers come from recorded files or inline text rather than from the
 * network. Unwanted hits are dropped quietly, but an answer of the wrong shape throws
 * std::runtime_error. The URL tests depend on an environment variable that their fixture clears
 * before each test.
 */
#include <QFile>
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/json.h"
#include "common/ticker_lookup.h"

using common::parse_ticker_search_response;
using common::TickerLookupResult;
using common::yahoo_search_url;

namespace {

// The body of a recorded search answer, as the service sent it.
std::string recorded_body(const char* file)
{
    // The variable replaces the built-in folder only if it is non-empty; set to an empty string it
    // counts as unset.
    const QString dir = qEnvironmentVariableIsEmpty("KESTRAVA_QUOTE_FIXTURES")
                            ? QStringLiteral(KESTRAVA_DEFAULT_QUOTE_FIXTURES)
                            : qEnvironmentVariable("KESTRAVA_QUOTE_FIXTURES");
    QFile f(dir + QLatin1Char('/') + QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly)) {
        // Throwing makes a missing file fail the test. An empty result could pass unnoticed where
        // a test expects no hits.
        throw std::runtime_error(std::string("missing fixture ") + file);
    }
    // A recording wraps the answer in an outer object, so only its "body" member is handed on,
    // turned back into text for the parser. A recording without that member throws.
    return Json::parse(f.readAll().toStdString()).at("body").dump();
}

QString query_of(const QString& url)
{
    // Keeps the question mark and drops host and path, so the cases below need not repeat them.
    return url.mid(url.indexOf('?'));
}

class SearchUrlTest : public ::testing::Test {
protected:
    // An override left in the developer's shell or by another test would change the origin that
    // these tests expect.
    void SetUp() override { qunsetenv("KESTRAVA_QUOTE_BASE_URL"); }
};

}  // namespace

// A space becomes %20, not a plus, and a typed plus becomes %2B. A slash stays as it is, while &,
// =, ?, # and % are encoded so that they cannot end or split the q value. Other characters are
// encoded as their UTF-8 bytes. A query of blanks is kept here, because trimming is the worker's
// job.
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
        {"a_b.c-d~e+f=g?h#i%", 5, "?q=a_b.c-d~e%2Bf%3Dg%3Fh%23i%25&quotesCount=5&newsCount=0&listsCount=0&enableFuzzyQuery=true"},
        {QString::fromUtf8("Nestlé"), 20, "?q=Nestl%C3%A9&quotesCount=20&newsCount=0&listsCount=0&enableFuzzyQuery=true"},
        {"  ", 20, "?q=%20%20&quotesCount=20&newsCount=0&listsCount=0&enableFuzzyQuery=true"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(query_of(yahoo_search_url(c.query, c.count)), c.expected_query) << c.query.toStdString();
    }
    const QString url = yahoo_search_url("apple");
    EXPECT_TRUE(url.startsWith("https://")) << url.toStdString();
    EXPECT_TRUE(url.contains("/v1/finance/search?q=apple&quotesCount=20&")) << url.toStdString();
}

TEST_F(SearchUrlTest, WorkerClampsMaxResultsAndTrimsTheQuery)
{
    const struct {
        int given;
        int kept;
    } cases[] = {{0, 1}, {-7, 1}, {1, 1}, {20, 20}, {50, 50}};
    // Zero and negative limits are raised to 1, and values from 1 to 50 pass unchanged.
    for (const auto& c : cases) {
        common::YahooLookupWorker worker(QStringLiteral(" apple "), c.given);
        EXPECT_EQ(worker.max_results(), c.kept);
        EXPECT_EQ(worker.query(), "apple");
    }
    EXPECT_EQ(common::YahooLookupWorker(QStringLiteral("x")).max_results(), 20);
}

TEST_F(SearchUrlTest, BaseUrlOverrideReplacesTheOrigin)
{
    // The trailing slash must not lead to a double slash before "v1" in the result.
    qputenv("KESTRAVA_QUOTE_BASE_URL", "http://127.0.0.1:5555/");
    EXPECT_EQ(yahoo_search_url("QQQ", 3),
              "http://127.0.0.1:5555/v1/finance/search?q=QQQ&quotesCount=3&newsCount=0&listsCount=0&enableFuzzyQuery=true");
    // The fixture clears the variable only before its own tests, so it is removed here for the
    // others. The check above is an EXPECT, so this line runs even when that check fails.
    qunsetenv("KESTRAVA_QUOTE_BASE_URL");
}

TEST(SearchParse, RecordedAnswersKeepOnlyStocksAndFunds)
{
    const auto aapl = parse_ticker_search_response(recorded_body("search-AAPL.json"));
    // Options are dropped, and so is the hit without a symbol.
    ASSERT_EQ(aapl.size(), 2);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(aapl[0], (TickerLookupResult{"AAPL", "Apple Inc.", "NASDAQ", "EQUITY"}));
    EXPECT_EQ(aapl[1], (TickerLookupResult{"AAPU", "Direxion Daily AAPL Bull 2X Shares", "NASDAQ", "ETF"}));

    const auto qqq = parse_ticker_search_response(recorded_body("search-QQQ.json"));
    ASSERT_EQ(qqq.size(), 6);
    EXPECT_EQ(qqq[0], (TickerLookupResult{"QQQ", "Invesco QQQ Trust", "NASDAQ", "ETF"}));
    EXPECT_EQ(qqq[4].exchange, "NYSEArca");

    const auto bmw = parse_ticker_search_response(recorded_body("search-name-query.json"));
    // Only the best match is pinned here; the number of further hits does not matter.
    ASSERT_GE(bmw.size(), 1);
    EXPECT_EQ(bmw[0], (TickerLookupResult{"BMW.DE", "Bayerische Motoren Werke Aktiengesellschaft", "XETRA", "EQUITY"}));

    // A hit without any of our fields is skipped, not an error.
    EXPECT_TRUE(parse_ticker_search_response(recorded_body("search-badResult.fake.json")).isEmpty());
}

TEST(SearchParse, HitRules)
{
    // Four of the eight hits survive. The type must be EQUITY or ETF in exactly that case, but a
    // hit with no type at all is kept, as NONAME shows. Symbols are trimmed and upper-cased, and a
    // blank or missing one drops the hit. Repeated symbols are not merged. For the name, blank
    // text, null, false and 0 all fall through to the next field, so the first DUP ends up with
    // "Dup One".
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
    EXPECT_EQ(hits[3], (TickerLookupResult{"DUP", "", "PCX", "ETF"}));
}

TEST(SearchParse, AnswersWithoutQuotesOrWithBadUtf8)
{
    // An answer without a "quotes" member is an empty result, not an error.
    EXPECT_TRUE(parse_ticker_search_response(R"({"count": 0})").isEmpty());
    // The literal is split because a raw string would keep \xff as four characters instead of one
    // byte.
    const std::string bad = std::string(R"({"quotes":[{"symbol":"SAP","quoteType":"EQUITY","longname":"SAP )") +
                            "\xff\xfe" + R"( SE"}]})";
    const auto hits = parse_ticker_search_response(bad);
    ASSERT_EQ(hits.size(), 1);
    // Each invalid byte becomes one U+FFFD, so damaged text in a name does not lose the hit or the
    // rest of the answer.
    EXPECT_EQ(hits[0].name, QString::fromUtf8("SAP \xEF\xBF\xBD\xEF\xBF\xBD SE"));
}

TEST(SearchParse, MalformedAnswersFail)
{
    // A "quotes" member that is present but not a list fails, even when it is null. One hit with a
    // wrongly typed field, such as a numeric symbol or a list as name, fails the whole answer
    // instead of being skipped.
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
