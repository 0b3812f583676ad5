#include "quote/answer_memo_client.h"

#include <utility>

#include "quote/answer_memo.h"

namespace quote {

AnswerMemoClient::AnswerMemoClient(std::shared_ptr<AnswerMemo> memo, std::shared_ptr<QuoteClient> inner)
    : memo_(std::move(memo)), inner_(std::move(inner))
{}

template <typename Ask>
auto AnswerMemoClient::in_scope(Ask&& ask)
{
    const std::shared_ptr<QuoteClient> client = inner_ ? inner_ : default_client();
    if (!client) {
        return decltype(ask(*client))::failure("No quote service client is set up.");
    }
    const AnswerMemoScope scope(memo_);
    return ask(*client);
}

Result<PriceHistory> AnswerMemoClient::history(const std::string& symbol, const HistoryRequest& request)
{
    return in_scope([&](QuoteClient& c) { return c.history(symbol, request); });
}

Result<FastQuote> AnswerMemoClient::fast_quote(const std::string& symbol)
{
    return in_scope([&](QuoteClient& c) { return c.fast_quote(symbol); });
}

Result<Json> AnswerMemoClient::company_info(const std::string& symbol)
{
    return in_scope([&](QuoteClient& c) { return c.company_info(symbol); });
}

Result<OptionExpirations> AnswerMemoClient::option_expirations(const std::string& symbol)
{
    return in_scope([&](QuoteClient& c) { return c.option_expirations(symbol); });
}

Result<OptionChain> AnswerMemoClient::option_chain(const std::string& symbol, const std::string& expiration)
{
    return in_scope([&](QuoteClient& c) { return c.option_chain(symbol, expiration); });
}

Result<EarningsDates> AnswerMemoClient::earnings_dates(const std::string& symbol, int limit)
{
    return in_scope([&](QuoteClient& c) { return c.earnings_dates(symbol, limit); });
}

Result<Json> AnswerMemoClient::earnings_calendar(const std::string& symbol)
{
    return in_scope([&](QuoteClient& c) { return c.earnings_calendar(symbol); });
}

}  // namespace quote
