/*
 * Answers repeated asks for one ticker from a single fetch: a shared future is stored under the
 * mutex and filled after the lock is released.
 */
#include "kestrava/refresh/live_snapshot_memo.h"

#include <exception>
#include <utility>

namespace kestrava {

Json LiveSnapshotMemo::get(const QString& ticker, const std::function<Json()>& fetch)
{
    std::promise<Json> promise;
    std::shared_future<Json> answer;
    bool fetch_here = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = answers_.find(ticker);
        if (found == answers_.end()) {
            answer = promise.get_future().share();
            answers_.emplace(ticker, answer);
            fetch_here = true;
        } else {
            answer = found->second;
        }
    }
    // Runs unlocked, so a slow fetch does not hold up other tickers. The future is already in the
    // map, so a second caller waits in get() below instead of fetching again.
    if (fetch_here) {
        try {
            promise.set_value(fetch());
        } catch (...) {
            // Handed to every caller of this ticker through the shared answer.
            promise.set_exception(std::current_exception());
        }
    }
    return answer.get();
}

int LiveSnapshotMemo::fetch_count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(answers_.size());
}

}  // namespace kestrava
