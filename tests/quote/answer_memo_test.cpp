// The quote client inside an answer memo's scope, against the fake quote server: each request sent
// once for the memo, side by side callers included (a waiting one within its own limits), a
// request that got no answer asked anew, and the expiration list's answer read as the nearest
// expiration's chain.
#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/request_scope.h"
#include "quote/answer_memo.h"
#include "quote/answer_memo_client.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/quote_answers.h"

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

// Threads sharing one memo, each in a scope of its own or asking through one AnswerMemoClient:
// those that ask while the first request is out wait for its answer.
TEST(AnswerMemo, CallersSideBySideShareOneRequest)
{
    for (const bool through_client : {false, true}) {
        SCOPED_TRACE(through_client ? "through the memo's client" : "in scopes of their own");
        FakeQuoteServer server;
        server.set_route(kQuotePath, quote_answer(190.5, 200));
        const auto client = std::make_shared<quote::HttpQuoteClient>(options_for(server));
        const auto memo = std::make_shared<quote::AnswerMemo>();
        quote::AnswerMemoClient memo_client(memo, client);
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&] {
                std::optional<quote::AnswerMemoScope> scope;
                if (!through_client) {
                    scope.emplace(memo);
                }
                quote::QuoteClient& asked = through_client ? static_cast<quote::QuoteClient&>(memo_client) : *client;
                const auto fast = asked.fast_quote("AAPL");
                answered += fast.ok() && fast->last_price == 190.5 ? 1 : 0;
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        EXPECT_EQ(answered, 4);
        EXPECT_EQ(server.request_count(kQuotePath), 1);
        EXPECT_EQ(memo->fetch_count(), 1);
    }
}

// A caller that waits for another's request gives up by its own deadline or cancel, not by the
// sender's: a part of a window with a short budget is not held by a long request of another part.
TEST(AnswerMemo, AWaitingCallerKeepsItsOwnLimits)
{
    FakeQuoteServer server;
    server.set_route(kQuotePath, quote_answer(190.5, 1500));
    quote::HttpQuoteClient client(options_for(server));
    const auto memo = std::make_shared<quote::AnswerMemo>();
    std::thread sender([&] {
        const quote::AnswerMemoScope scope(memo);
        EXPECT_TRUE(client.fast_quote("AAPL").ok());
    });
    while (server.request_count(kQuotePath) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const quote::AnswerMemoScope scope(memo);
    {
        const auto start = std::chrono::steady_clock::now();
        const net::RequestScope deadline(std::chrono::milliseconds(200));
        const auto fast = client.fast_quote("AAPL");
        EXPECT_FALSE(fast.ok());
        EXPECT_EQ(fast.error(), "Request timed out.");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    }
    {
        const std::atomic<bool> cancelled{true};
        const net::RequestScope cancel(std::chrono::milliseconds(5000), &cancelled);
        EXPECT_EQ(client.fast_quote("AAPL").error(), "Request cancelled.");
    }
    sender.join();
    const auto fast = client.fast_quote("AAPL");  // the sender's answer, kept
    ASSERT_TRUE(fast.ok()) << fast.error();
    EXPECT_EQ(server.request_count(kQuotePath), 1);
}

// The answer without a date that listed the expirations holds the nearest one's chain: inside a
// memo that has it, that expiration is read from it and not asked for again. Any other
// expiration, an answer that names none or another, or no memo at all, asks with the date.
TEST(AnswerMemo, TheListsAnswerIsTheNearestExpirationsChain)
{
    const QDate nearest(2100, 1, 15);
    const QDate later(2100, 2, 19);
    struct Case {
        const char* name;
        std::optional<QDate> named;  // the expiration the answer without a date names; none: none
        bool in_memo;
        bool list_first;  // the list asked for before the chain
        QDate asked;
        int dated_requests;
    };
    const Case cases[] = {
        {"the nearest, listed in the memo", nearest, true, true, nearest, 0},
        {"a later one", nearest, true, true, later, 1},
        {"an answer naming another day", later, true, true, nearest, 1},
        {"an answer naming none", std::nullopt, true, true, nearest, 1},
        {"no memo", nearest, false, true, nearest, 1},
        {"the list not asked for", nearest, true, false, nearest, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeQuoteServer server;
        server.set_handler([&c, nearest, later](const FakeQuoteServer::Request& r) -> std::optional<Response> {
            if (r.path != "/v7/finance/options/AAPL") {
                return std::nullopt;
            }
            const std::string date = r.param("date");
            const QDate chain = date.empty() ? c.named.value_or(nearest)
                                             : QDateTime::fromSecsSinceEpoch(std::stoll(date), QTimeZone::utc()).date();
            Json body = test_support::options_answer(
                "AAPL", 101.5, {nearest, later},
                {test_support::option_contract("AAPL", chain, 'C', 100, 4.0, date.empty() ? 3.9 : 3.8, 4.1)}, {});
            Json& block = body["optionChain"]["result"][0]["options"][0];
            if (date.empty() && !c.named) {
                block.erase("expirationDate");
            } else {
                block["expirationDate"] = test_support::utc_epoch(chain);
            }
            return Response::json(body);
        });
        quote::HttpQuoteClient client(options_for(server));
        std::optional<quote::AnswerMemoScope> scope;
        if (c.in_memo) {
            scope.emplace(std::make_shared<quote::AnswerMemo>());
        }
        if (c.list_first) {
            ASSERT_TRUE(client.option_expirations("AAPL").ok());
        }
        const std::string day = c.asked.toString(Qt::ISODate).toStdString();
        const auto chain = client.option_chain("AAPL", day);
        ASSERT_TRUE(chain.ok()) << chain.error();
        ASSERT_EQ(chain->calls.size(), 1u);
        EXPECT_EQ(chain->expiration, day);
        EXPECT_EQ(chain->calls[0].bid, c.dated_requests == 0 ? 3.9 : 3.8) << "read from the answer asked for";
        int dated = 0;
        for (const auto& r : server.requests()) {
            dated += r.path == "/v7/finance/options/AAPL" && !r.param("date").empty() ? 1 : 0;
        }
        EXPECT_EQ(dated, c.dated_requests);
    }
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
