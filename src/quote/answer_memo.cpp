#include "quote/answer_memo.h"

#include <exception>
#include <utility>

namespace quote {

namespace {

// What the service may answer differently a moment later is not kept: no answer at all (a
// time-out, a cancel, no connection), "too many requests" and its own failures.
bool kept(const AnswerMemo::Answer& answer)
{
    return answer && answer->status != 429 && answer->status < 500;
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
            Answer waited = answer.get();
            if (kept(waited)) {
                return waited;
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
}

int AnswerMemo::fetch_count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fetches_;
}

}  // namespace quote
