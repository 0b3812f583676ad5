#pragma once
// Holds every thread of Qt's global pool until the test releases it, so that the test can look at
// a window while the work it handed to the pool waits to run. Nothing may be painted meanwhile:
// Qt's painting borrows threads of that pool and would wait for them. Include as
// "support/held_global_pool.h".
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace test_support {

class HeldGlobalPool {
public:
    HeldGlobalPool()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            pool->start([state = state_] {
                std::unique_lock<std::mutex> lock(state->mutex);
                ++state->holding;
                state->changed.notify_all();
                state->changed.wait(lock, [&state] { return state->released; });
            });
        }
        std::unique_lock<std::mutex> lock(state_->mutex);
        held_ = state_->changed.wait_for(lock, std::chrono::seconds(5),
                                         [this, threads] { return state_->holding >= threads; });
    }
    ~HeldGlobalPool() { release(); }
    HeldGlobalPool(const HeldGlobalPool&) = delete;
    HeldGlobalPool& operator=(const HeldGlobalPool&) = delete;

    // True once every thread of the pool waits here.
    bool held() const { return held_; }
    void release()
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int holding = 0;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool held_ = false;
};

}  // namespace test_support
