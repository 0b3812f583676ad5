#pragma once
// Include as "support/lingering_threads.h".
//
// Runs each task on a thread of its own, and keeps a thread whose task has ended for a while, for
// the next task that comes. A burst of short tasks then pays no thread start each, which on some
// machines costs more than answering a request over loopback. Unlike a pool there is no bound: a
// task never waits for another one to end.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace test_support {

class LingeringThreads {
public:
    explicit LingeringThreads(std::chrono::milliseconds linger);
    // Waits for the tasks under way; idle threads end at once.
    ~LingeringThreads();
    LingeringThreads(const LingeringThreads&) = delete;
    LingeringThreads& operator=(const LingeringThreads&) = delete;

    // Hands `task` to an idle thread, else starts a thread for it. Throws std::system_error when
    // no thread can be started; the task has then not run. A task that throws is reported on
    // standard error; the exception goes no further.
    void run(std::function<void()> task);

    // Threads alive now: running a task or waiting for the next one.
    std::size_t threads() const;

private:
    struct Thread {
        std::thread thread;
        std::shared_ptr<bool> ended;  // guarded by mutex_
    };

    void serve(std::function<void()> task);
    void join_ended();  // caller holds mutex_

    const std::chrono::milliseconds linger_;
    mutable std::mutex mutex_;
    std::condition_variable handed_;
    std::list<Thread> threads_;
    // Threads waiting for a task, less the tasks already handed to them.
    std::size_t idle_ = 0;
    std::deque<std::function<void()>> handed_over_;
    bool stopping_ = false;
};

}  // namespace test_support
