// The interface's own answers: a call a partial client does not serve fails and says so, and a
// forwarding client passes every call on, its arguments and its answer unchanged (the answer memo's
// client inside its memo's scope).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quote/answer_memo.h"
#include "quote/answer_memo_client.h"
#include "quote/quote_client.h"
#include "support/fake_quote_client.h"

using test_support::FakeQuoteClient;
using Op = FakeQuoteClient::Op;

namespace {

// One call of the interface, made on a client: its error text, none when it answered a value.
struct CallCase {
    const char* name;
    Op op;
    const char* call_text;  // the fake's record of it
    std::function<std::optional<std::string>(quote::QuoteClient&)> make;
};

template <typename T>
std::optional<std::string> error_of(const quote::Result<T>& r)
{
    return r.ok() ? std::nullopt : std::optional<std::string>(r.error());
}

const std::vector<CallCase>& every_call()
{
    using quote::QuoteClient;
    static const std::vector<CallCase> calls = {
        {"history", Op::History, "history SPY 1y 1wk",
         [](QuoteClient& c) { return error_of(c.history("SPY", quote::HistoryRequest::by_period("1y", "1wk"))); }},
        {"fast_quote", Op::FastQuote, "fast_quote SPY", [](QuoteClient& c) { return error_of(c.fast_quote("SPY")); }},
        {"company_info", Op::CompanyInfo, "company_info SPY",
         [](QuoteClient& c) { return error_of(c.company_info("SPY")); }},
        {"option_expirations", Op::Expirations, "option_expirations SPY",
         [](QuoteClient& c) { return error_of(c.option_expirations("SPY")); }},
        {"option_chain", Op::OptionChain, "option_chain SPY 2024-03-15",
         [](QuoteClient& c) { return error_of(c.option_chain("SPY", "2024-03-15")); }},
        {"earnings_dates", Op::EarningsDates, "earnings_dates SPY 5",
         [](QuoteClient& c) { return error_of(c.earnings_dates("SPY", 5)); }},
        {"earnings_calendar", Op::EarningsCalendar, "earnings_calendar SPY",
         [](QuoteClient& c) { return error_of(c.earnings_calendar("SPY")); }},
    };
    return calls;
}

// Serves one call, as a test's stand-in does.
class QuoteOnlyClient : public quote::PartialQuoteClient {
public:
    quote::Result<quote::FastQuote> fast_quote(const std::string& symbol) override
    {
        return test_support::make_fast_quote(symbol, 10.0);
    }
};

// Passes each call to `inner`, or to none when it is null.
class PassingClient : public quote::ForwardingQuoteClient {
public:
    explicit PassingClient(quote::QuoteClient* inner) : inner_(inner) {}

protected:
    void pass_on(const std::function<void(quote::QuoteClient&)>& call) override
    {
        if (inner_ != nullptr) {
            call(*inner_);
        }
    }

private:
    quote::QuoteClient* inner_;
};

}  // namespace

// Answering an empty value instead would read as "the service has nothing" (no bars, no options,
// no events) where the client never asked.
TEST(PartialQuoteClient, ACallTheClientDoesNotServeFailsNamingTheCall)
{
    QuoteOnlyClient client;
    for (const auto& call : every_call()) {
        SCOPED_TRACE(call.name);
        const auto error = call.make(client);
        if (call.op == Op::FastQuote) {
            EXPECT_FALSE(error);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, std::string("The quote call ") + call.name + " is not supported by this client.");
    }
}

TEST(ForwardingQuoteClient, PassesEveryCallOnWithItsArgumentsAndAnswer)
{
    FakeQuoteClient fake;
    PassingClient forwarding(&fake);
    for (const auto& call : every_call()) {
        SCOPED_TRACE(call.name);
        fake.clear_calls();
        fake.set_failure(call.op, "SPY", std::string("refused ") + call.name);
        const auto error = call.make(forwarding);
        EXPECT_EQ(test_support::call_texts(fake), std::vector<std::string>{call.call_text});
        EXPECT_EQ(error, std::string("refused ") + call.name);
    }

    // A value comes back as the wrapped client gave it.
    fake.clear_failures();
    fake.set_fast_quote("SPY", test_support::make_fast_quote("SPY", 512.25));
    const auto quote = forwarding.fast_quote("SPY");
    ASSERT_TRUE(quote.ok());
    EXPECT_EQ(quote->last_price, 512.25);
}

TEST(ForwardingQuoteClient, WithoutAClientToPassToEveryCallFails)
{
    PassingClient forwarding(nullptr);
    for (const auto& call : every_call()) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.make(forwarding), std::string("No quote service client is set up."));
    }
}

// A call asked outside the memo's scope would send its requests again for each part of the window
// that shares the memo.
TEST(AnswerMemoClient, AsksEveryCallInsideItsMemosScope)
{
    auto memo = std::make_shared<quote::AnswerMemo>();
    auto fake = std::make_shared<FakeQuoteClient>();
    std::vector<const quote::AnswerMemo*> memos_seen;
    fake->set_before_answer([&](const FakeQuoteClient::Call&) { memos_seen.push_back(quote::current_answer_memo()); });
    quote::AnswerMemoClient given(memo, fake);
    // Without a client of its own it asks the process-wide one in use at the call.
    test_support::ScopedDefaultQuoteClient installed(fake);
    quote::AnswerMemoClient in_use(memo);
    for (quote::QuoteClient* client :
         {static_cast<quote::QuoteClient*>(&given), static_cast<quote::QuoteClient*>(&in_use)}) {
        for (const auto& call : every_call()) {
            SCOPED_TRACE(call.name);
            memos_seen.clear();
            fake->clear_calls();
            call.make(*client);
            EXPECT_EQ(test_support::call_texts(*fake), std::vector<std::string>{call.call_text});
            EXPECT_EQ(memos_seen, std::vector<const quote::AnswerMemo*>{memo.get()});
            EXPECT_EQ(quote::current_answer_memo(), nullptr);
        }
    }
}
