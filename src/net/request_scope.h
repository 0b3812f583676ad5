#pragma once
// Limits that reach every HTTP request made on one thread without being passed down the calls:
// a deadline for a whole piece of work (a GUI-thread lookup, the market flag's load) and a cancel
// flag of its owner. Scopes nest; the earliest deadline wins and every flag is honoured.
// Process-wide, cancel_all_requests() stops every transfer in flight and every later one.
#include <atomic>
#include <chrono>
#include <optional>

namespace net {

using Clock = std::chrono::steady_clock;

// What one blocking network call made on the GUI thread may take in all, however many requests
// it makes and whatever the service does.
inline constexpr std::chrono::milliseconds GUI_CALL_BUDGET{4000};

class RequestScope {
public:
    // Requests on this thread end by `deadline` and abort once `cancel` (may be null) is set.
    explicit RequestScope(Clock::time_point deadline, const std::atomic<bool>* cancel = nullptr);
    // Requests on this thread end within `budget` from now.
    explicit RequestScope(std::chrono::milliseconds budget, const std::atomic<bool>* cancel = nullptr);
    ~RequestScope();
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;

private:
    RequestScope* outer_;
    Clock::time_point deadline_;
    const std::atomic<bool>* cancel_;
    friend std::optional<Clock::time_point> scope_deadline();
    friend bool scope_cancelled();
};

// The earliest deadline of the scopes open on this thread; none outside any scope.
std::optional<Clock::time_point> scope_deadline();
// A cancel flag of a scope open on this thread is set, or cancel_all_requests() was called.
bool scope_cancelled();

// Aborts every transfer in flight and makes every later request fail at once (the program is
// closing). Safe from any thread.
void cancel_all_requests();
// Lets requests run again after cancel_all_requests(); for a test that closed a main window.
void allow_requests();

}  // namespace net
