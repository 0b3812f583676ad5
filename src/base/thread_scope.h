#pragma once
// An object made the current thread's own for a scope: work deep inside a call (a lookup, a
// request) finds what the caller set up for it without every call between passing it along.
// Scopes nest; the innermost wins, and the outer one is current again when it ends.
#include <memory>
#include <utility>

namespace base {

template <typename T>
class ThreadScope {
public:
    explicit ThreadScope(std::shared_ptr<T> value) : value_(std::move(value)), outer_(innermost())
    {
        innermost() = value_.get();
    }
    ~ThreadScope() { innermost() = outer_; }
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

    // The object of the innermost scope open on this thread; null outside any.
    static T* current() { return innermost(); }

private:
    static T*& innermost()
    {
        thread_local T* value = nullptr;
        return value;
    }

    std::shared_ptr<T> value_;
    T* outer_;
};

}  // namespace base
