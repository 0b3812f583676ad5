/*
 * A task goes through handed_over_ to a waiting thread, or straight into serve() on a new one,
 * which runs it, waits up to linger_ for another and ends when none comes. One mutex guards the
 * queue, the idle count, the thread list and the ended flags. An ended thread stays in the list
 * until a later run() or the destructor joins it.
 */
#include "support/lingering_threads.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "base/exception_text.h"

namespace test_support {

LingeringThreads::LingeringThreads(std::chrono::milliseconds linger) : linger_(linger) {}

LingeringThreads::~LingeringThreads()
{
    std::list<Thread> threads;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Swapped out so that the joins run without the lock, which the ending threads still have
        // to take.
        threads.swap(threads_);
    }
    handed_.notify_all();
    for (Thread& t : threads) {
        t.thread.join();
    }
}

void LingeringThreads::run(std::function<void()> task)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    join_ended();
    if (idle_ > 0) {
        // Counted off here, not when the thread wakes: with one idle thread, a second quick call
        // finds 0 and starts a thread instead of queueing behind the first task.
        --idle_;
        handed_over_.push_back(std::move(task));
        handed_.notify_one();
        return;
    }
    auto ended = std::make_shared<bool>(false);
    threads_.push_back(Thread{std::thread(), ended});
    try {
        threads_.back().thread = std::thread([this, task = std::move(task), ended]() mutable {
            serve(std::move(task));
            const std::lock_guard<std::mutex> done(mutex_);
            *ended = true;
        });
    } catch (...) {
        // An entry without a started thread would make the destructor's join() throw.
        threads_.pop_back();
        throw;
    }
}

std::size_t LingeringThreads::threads() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t alive = 0;
    for (const Thread& t : threads_) {
        alive += *t.ended ? 0 : 1;
    }
    return alive;
}

void LingeringThreads::serve(std::function<void()> task)
{
    for (;;) {
        try {
            task();
        } catch (...) {
            const std::string report = base::exception_trace_text(std::current_exception());
            std::fprintf(stderr, "A background task failed: %s\n", report.c_str());
        }
        task = nullptr;  // what it holds goes now, not when the next task comes
        std::unique_lock<std::mutex> lock(mutex_);
        ++idle_;
        handed_.wait_for(lock, linger_, [this] { return !handed_over_.empty() || stopping_; });
        // The queue decides, not stopping_ or the timeout, so a task already handed over still
        // runs.
        if (handed_over_.empty()) {
            --idle_;
            return;
        }
        task = std::move(handed_over_.front());  // counted off idle_ when it was handed over
        handed_over_.pop_front();
    }
}

void LingeringThreads::join_ended()
{
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (*it->ended) {
            // Its last step was setting the flag under this lock: the join returns at once.
            it->thread.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace test_support
