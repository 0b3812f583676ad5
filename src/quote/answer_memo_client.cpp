/*
 * Runs a forwarded call with the shared memo in force on the calling thread, so that the wrapped
 * client finds it there.
 */
#include "quote/answer_memo_client.h"

#include <utility>

#include "quote/answer_memo.h"

namespace quote {

AnswerMemoClient::AnswerMemoClient(std::shared_ptr<AnswerMemo> memo, std::shared_ptr<QuoteClient> inner)
    : memo_(std::move(memo)), inner_(std::move(inner))
{}

void AnswerMemoClient::pass_on(const std::function<void(QuoteClient&)>& call)
{
    // The local pointer keeps the client alive until the call returns.
    const std::shared_ptr<QuoteClient> client = inner_ ? inner_ : default_client();
    if (!client) {
        return;
    }
    const AnswerMemoScope scope(memo_);
    call(*client);
}

}  // namespace quote
