// The quote client inside an answer memo's scope, against the fake quote server: each request sent
// once for the memo, side by side callers included, and a request that got no answer asked anew.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "net/request_scope.h"
#include "quote/answer_memo.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_server.h"

using test_support::FakeQuoteServer;
using Response = FakeQuoteServer::Response;

namespace {

constexpr const char* kQuotePath = "/v7/finance/quote";

quote::QuoteClientOptions options_for(const FakeQuoteServer& server)
{
    quote::QuoteClientOptions o;
    o.base_url = server.base_url();
    o.connect_timeout_ms = 2000;
    o.total_timeout_ms = 5000;
    return o;
}

Response quote_answer(double price, int delay_ms = 0)
{
    Response r = Response::json(
        {{"quoteResponse",
          {{"result", Json::array({{{"symbol", "AAPL"}, {"regularMarketPrice", price}, {"shortName", "Apple Inc."}}})},
           {"error", nullptr}}}});
    r.delay_ms = delay_ms;
    return r;
}

}  // namespace

// The quote a ticker's lookups ask for from several places goes out once in the scope, another
// ticker's on its own, and nothing is kept once the scope ends.
TEST(AnswerMemo, EachRequestIsSentOnceInTheScope)
{
    FakeQuoteServer server;
    server.set_route(kQuotePath, quote_answer(190.5));
    quote::HttpQuoteClient client(options_for(server));
    {
        const quote::AnswerMemoScope scope(std::make_shared<quote::AnswerMemo>());
        for (int i = 0; i < 3; ++i) {
            const auto fast = client.fast_quote("AAPL");
            ASSERT_TRUE(fast.ok()) << fast.error();
            EXPECT_EQ(fast->last_price, 190.5);
        }
        ASSERT_TRUE(client.company_info("AAPL").ok());  // asks for the quote too
        EXPECT_EQ(server.request_count(kQuotePath), 1);
        client.fast_quote("MSFT");
        EXPECT_EQ(server.request_count(kQuotePath), 2);
        EXPECT_EQ(quote::current_answer_memo()->fetch_count(), 3);  // two quotes and the summary
    }
    EXPECT_EQ(quote::current_answer_memo(), nullptr);
    ASSERT_TRUE(client.fast_quote("AAPL").ok());
    EXPECT_EQ(server.request_count(kQuotePath), 3);
}

// Threads sharing one memo: those that ask while the first request is out wait for its answer.
TEST(AnswerMemo, CallersSideBySideShareOneRequest)
{
    FakeQuoteServer server;
    server.set_route(kQuotePath, quote_answer(190.5, 200));
    quote::HttpQuoteClient client(options_for(server));
    const auto memo = std::make_shared<quote::AnswerMemo>();
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            const quote::AnswerMemoScope scope(memo);
            const auto fast = client.fast_quote("AAPL");
            answered += fast.ok() && fast->last_price == 190.5 ? 1 : 0;
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(answered, 4);
    EXPECT_EQ(server.request_count(kQuotePath), 1);
}

// A request that ran out of time got no answer, and the service may answer a busy or failing
// moment's request the next moment: the next caller in the scope sends these again. Any other
// answer the service gave, a "not found" among them, is kept.
TEST(AnswerMemo, ARequestWithoutAnAnswerOrAtAFailingMomentIsAskedAnew)
{
    FakeQuoteServer server;
    server.script(kQuotePath, {quote_answer(1.0, 3000), Response::text("busy", 429), Response::text("down", 503)});
    server.set_route(kQuotePath, quote_answer(190.5));
    server.set_route("/v8/finance/chart/GONE", Response::json({{"chart", {{"result", nullptr}}}}, 404));
    quote::HttpQuoteClient client(options_for(server));
    const quote::AnswerMemoScope scope(std::make_shared<quote::AnswerMemo>());
    {
        const net::RequestScope deadline(std::chrono::milliseconds(200));
        EXPECT_FALSE(client.fast_quote("AAPL").ok());
    }
    EXPECT_FALSE(client.fast_quote("AAPL").ok());
    EXPECT_FALSE(client.fast_quote("AAPL").ok());
    const auto fast = client.fast_quote("AAPL");
    ASSERT_TRUE(fast.ok()) << fast.error();
    EXPECT_EQ(fast->last_price, 190.5);
    EXPECT_EQ(server.request_count(kQuotePath), 4);
    ASSERT_TRUE(client.fast_quote("AAPL").ok());
    EXPECT_EQ(server.request_count(kQuotePath), 4);

    const quote::HistoryRequest range = quote::HistoryRequest::by_period("1mo", "1d");
    EXPECT_FALSE(client.history("GONE", range).ok());
    EXPECT_FALSE(client.history("GONE", range).ok());
    EXPECT_EQ(server.request_count("/v8/finance/chart/GONE"), 1);
}
