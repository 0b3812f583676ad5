#pragma once
// One fetch per ticker for a whole background refresh run. A run shares one memo between its
// worker threads; each worker opens a LiveSnapshotMemoScope, and refresh_live_snapshot() then
// answers every later trade of a ticker from the first trade's fetch (a second thread asking for
// a ticker in flight waits for that fetch, which is bounded by its own deadline). Outside any
// scope nothing is remembered: a lookup on its own always asks the quote service.
#include <QString>

#include <functional>
#include <future>
#include <map>
#include <mutex>

#include "base/json.h"
#include "base/thread_scope.h"

namespace kestrava {

class LiveSnapshotMemo {
public:
    // The remembered answer for `ticker`, else fetch()'s (an exception it throws is remembered
    // and rethrown to every caller of that ticker).
    Json get(const QString& ticker, const std::function<Json()>& fetch);
    int fetch_count() const;  // distinct tickers fetched so far

private:
    mutable std::mutex mutex_;
    std::map<QString, std::shared_future<Json>> answers_;
};

// Makes a memo the current thread's until the scope ends.
using LiveSnapshotMemoScope = base::ThreadScope<LiveSnapshotMemo>;

// The memo of the innermost scope open on this thread; null outside any.
inline LiveSnapshotMemo* current_live_snapshot_memo()
{
    return LiveSnapshotMemoScope::current();
}

}  // namespace kestrava
