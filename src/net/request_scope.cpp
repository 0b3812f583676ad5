/*
 * Keeps the open scopes of each thread as a linked list running through the scope objects
 * themselves, innermost first. Queries walk that list outwards, while one process-wide flag
 * cancels across all threads.
 */
#include "net/request_scope.h"

#include <algorithm>

namespace net {

namespace {

thread_local RequestScope* innermost = nullptr;
std::atomic<bool> all_cancelled{false};

}  // namespace

RequestScope::RequestScope(Clock::time_point deadline, const std::atomic<bool>* cancel)
    : outer_(innermost), deadline_(deadline), cancel_(cancel)
{
    innermost = this;
}

RequestScope::RequestScope(std::chrono::milliseconds budget, const std::atomic<bool>* cancel)
    : RequestScope(Clock::now() + budget, cancel)
{}

RequestScope::~RequestScope()
{
    // Puts back the scope that was current at construction, so scopes must end in reverse order
    // and on the thread that opened them.
    innermost = outer_;
}

std::optional<Clock::time_point> scope_deadline()
{
    std::optional<Clock::time_point> earliest;
    for (const RequestScope* s = innermost; s; s = s->outer_) {
        // An inner scope can shorten the time but not extend it: 10 s inside 4 s still leaves 4 s.
        earliest = earliest ? std::min(*earliest, s->deadline_) : s->deadline_;
    }
    return earliest;
}

bool scope_cancelled()
{
    if (all_cancelled.load()) {
        return true;
    }
    for (const RequestScope* s = innermost; s; s = s->outer_) {
        if (s->cancel_ && s->cancel_->load()) {
            return true;
        }
    }
    return false;
}

void cancel_all_requests()
{
    all_cancelled.store(true);
}

void allow_requests()
{
    all_cancelled.store(false);
}

}  // namespace net
