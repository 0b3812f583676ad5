#pragma once
// The quote service's answers remembered for one piece of work that asks the same thing many
// times: in a refresh run every trade of a ticker asks for that ticker's quote and every leg of
// an expiration for that expiration's chain, and one ticker's context asks for its quote from
// three places. The work shares one memo between its threads; each thread opens an
// AnswerMemoScope, and the HTTP quote client then sends each request once for the whole memo (a
// second thread asking for a request in flight waits for it, which is bounded by that request's
// own deadline). What may be answered differently a moment later is not remembered: a request
// that got no answer (time-out, cancel, no connection), or "too many requests" or a failure of the
// service's own (5xx), is asked anew by the next caller, and a caller that waited on it asks once
// itself, under its own deadline. Outside any scope nothing is remembered.
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>

#include "base/thread_scope.h"
#include "net/http_client.h"
#include "quote/quote_client.h"

namespace quote {

class AnswerMemo {
public:
    using Answer = Result<net::HttpResponse>;

    // The remembered answer for `request`, else fetch()'s.
    Answer get(const std::string& request, const std::function<Answer()>& fetch);
    int fetch_count() const;  // requests sent through this memo so far

private:
    void forget(const std::string& request);

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_future<Answer>> answers_;
    int fetches_ = 0;
};

// Makes a memo the current thread's until the scope ends.
using AnswerMemoScope = base::ThreadScope<AnswerMemo>;

// The memo of the innermost scope open on this thread; null outside any.
inline AnswerMemo* current_answer_memo()
{
    return AnswerMemoScope::current();
}

}  // namespace quote
