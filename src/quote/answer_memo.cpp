#include "quote/answer_memo.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "net/request_scope.h"

namespace quote {

namespace {

// What the service may answer differently a moment later is not kept: no answer at all (a
// time-out, a cancel, no connection), "too many requests" and its own failures.
bool kept(const AnswerMemo::Answer& answer)
{
    return answer && answer->status != 429 && answer->status < 500;
}

// How often a caller waiting for another's request looks at its own limits.
constexpr std::chrono::milliseconds WAIT_SLICE{25};

// Waits for the answer another caller is fetching, no longer than this thread's own request
// limits allow; none when they ended the wait first (the reason in `why`).
std::optional<AnswerMemo::Answer> wait_within_limits(const std::shared_future<AnswerMemo::Answer>& answer,
                                                     std::string& why)
{
    const std::optional<net::Clock::time_point> deadline = net::scope_deadline();
    for (;;) {
        if (net::scope_cancelled()) {
            why = "Request cancelled.";
            return std::nullopt;
        }
        const auto now = net::Clock::now();
        if (deadline && now >= *deadline) {
            why = "Request timed out.";
            return std::nullopt;
        }
        const auto until = deadline ? std::min(*deadline, now + WAIT_SLICE) : now + WAIT_SLICE;
        if (answer.wait_until(until) == std::future_status::ready) {
            return answer.get();
        }
    }
}

}  // namespace

AnswerMemo::Answer AnswerMemo::get(const std::string& request, const std::function<Answer()>& fetch)
{
    std::promise<Answer> promise;
    std::shared_future<Answer> answer;
    bool fetch_here = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = answers_.find(request);
        if (found == answers_.end()) {
            answer = promise.get_future().share();
            answers_.emplace(request, answer);
            fetch_here = true;
            ++fetches_;
        } else {
            answer = found->second;
        }
    }
    if (!fetch_here) {
        try {
            std::string why;
            std::optional<Answer> waited = wait_within_limits(answer, why);
            if (!waited) {
                return Answer::failure(why);
            }
            if (kept(*waited)) {
                return std::move(*waited);
            }
        } catch (...) {
            // The fetch this caller waited for threw; it asks itself, as for an answer not kept.
        }
        return fetch();
    }
    try {
        Answer fetched = fetch();
        if (!kept(fetched)) {
            forget(request);
        }
        promise.set_value(fetched);
        return fetched;
    } catch (...) {
        forget(request);
        promise.set_exception(std::current_exception());
        throw;
    }
}

void AnswerMemo::forget(const std::string& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.erase(request);
    notes_.erase(request);
}

void AnswerMemo::note(const std::string& request, std::string fact)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (answers_.count(request) != 0) {
        notes_[request] = std::move(fact);
    }
}

std::optional<std::string> AnswerMemo::noted(const std::string& request) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = notes_.find(request);
    if (found == notes_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool AnswerMemo::holds(const std::string& request) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_.count(request) != 0;
}

int AnswerMemo::fetch_count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fetches_;
}

}  // namespace quote
