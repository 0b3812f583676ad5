#pragma once
// A quote client whose every call is asked inside one memo's scope, on whatever thread it is
// made: the parts of a window that each fetch on pool threads and helper threads of their own
// (a panel's fetch, the market gauge's side-by-side loads) share the window's memo by sharing
// this client, without each thread opening the scope itself.
#include <functional>
#include <memory>

#include "quote/quote_client.h"

namespace quote {

class AnswerMemo;

class AnswerMemoClient : public ForwardingQuoteClient {
public:
    // `inner` null: the process-wide client in use at each call.
    explicit AnswerMemoClient(std::shared_ptr<AnswerMemo> memo, std::shared_ptr<QuoteClient> inner = nullptr);

    const std::shared_ptr<AnswerMemo>& memo() const { return memo_; }

protected:
    void pass_on(const std::function<void(QuoteClient&)>& call) override;

private:
    std::shared_ptr<AnswerMemo> memo_;
    std::shared_ptr<QuoteClient> inner_;
};

}  // namespace quote
