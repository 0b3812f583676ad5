#pragma once
// A quote client whose every call is asked inside one memo's scope, on whatever thread it is
// made: the parts of a window that each fetch on pool threads and helper threads of their own
// (a panel's fetch, the market gauge's side-by-side loads) share the window's memo by sharing
// this client, without each thread opening the scope itself.
#include <memory>
#include <string>

#include "quote/quote_client.h"

namespace quote {

class AnswerMemo;

class AnswerMemoClient : public QuoteClient {
public:
    // `inner` null: the process-wide client in use at each call.
    explicit AnswerMemoClient(std::shared_ptr<AnswerMemo> memo, std::shared_ptr<QuoteClient> inner = nullptr);

    Result<PriceHistory> history(const std::string& symbol, const HistoryRequest& request) override;
    Result<FastQuote> fast_quote(const std::string& symbol) override;
    Result<Json> company_info(const std::string& symbol) override;
    Result<OptionExpirations> option_expirations(const std::string& symbol) override;
    Result<OptionChain> option_chain(const std::string& symbol, const std::string& expiration) override;
    Result<EarningsDates> earnings_dates(const std::string& symbol, int limit = 12) override;
    Result<Json> earnings_calendar(const std::string& symbol) override;

    const std::shared_ptr<AnswerMemo>& memo() const { return memo_; }

private:
    template <typename Ask>
    auto in_scope(Ask&& ask);

    std::shared_ptr<AnswerMemo> memo_;
    std::shared_ptr<QuoteClient> inner_;
};

}  // namespace quote
