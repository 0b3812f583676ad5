#pragma once
// The quote service's answers remembered for one piece of work that asks the same thing many
// times: in a refresh run every trade of a ticker asks for that ticker's quote and every leg of
// an expiration for that expiration's chain, one ticker's context asks for its quote from three
// places, and a window's parts (its refresh, its panels, its market gauge) ask for the same
// tickers while the window opens. The work shares one memo between its threads; each thread opens
// an AnswerMemoScope (or asks through an AnswerMemoClient), and the HTTP quote client then sends
// each request once for the whole memo. A second thread asking for a request in flight waits for
// it, which is bounded by that request's own deadline and by the waiting thread's own request
// limits (its deadline and cancel: a caller with a shorter budget than the sender's gives up on
// its own time). What may be answered differently a moment later is not remembered: a request
// that got no answer (time-out, cancel, no connection), or "too many requests" or a failure of the
// service's own (5xx), is asked anew by the next caller, and a caller that waited on it asks once
// itself, under its own deadline. Outside any scope nothing is remembered.
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
    // Whether `request` has an answer here or is on its way: get() would send nothing for it.
    bool holds(const std::string& request) const;
    // A fact read from the answer to `request`, kept beside it so that a later caller need not
    // read the answer again to learn it; none before it is noted, and none once the answer is
    // no longer kept.
    void note(const std::string& request, std::string fact);
    std::optional<std::string> noted(const std::string& request) const;
    int fetch_count() const;  // requests sent through this memo so far

private:
    void forget(const std::string& request);

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_future<Answer>> answers_;
    std::map<std::string, std::string> notes_;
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
