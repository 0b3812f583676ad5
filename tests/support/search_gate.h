#pragma once
// Holds the price searches asked of a FakeQuoteClient's history at a gate the test opens, so that
// a test can act while a settlement has read the journal and not yet written it back. Each search
// that passes the gate answers `history`, and notes whether it ran on the application's thread.
// Include as "support/search_gate.h".
//
//   test_support::SearchGate gate(*fake, history);
//   std::thread settling([&] { store.load_trades(); });
//   ASSERT_TRUE(gate.wait_until_reached());   // the settlement waits for its price
//   ...                                       // what happens meanwhile
//   gate.open();
#include "support/fake_quote_client.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace test_support {

class SearchGate {
public:
    SearchGate(FakeQuoteClient& fake, quote::PriceHistory history) : fake_(fake), state_(std::make_shared<State>())
    {
        fake_.set_history_handler(
            [state = state_, history = std::move(history)](const std::string&, const quote::HistoryRequest&) {
                std::unique_lock<std::mutex> lock(state->mutex);
                ++state->reached;
                state->on_app_thread = state->on_app_thread || QThread::currentThread() == qApp->thread();
                state->changed.notify_all();
                state->changed.wait(lock, [&state] { return state->opened; });
                return quote::Result<quote::PriceHistory>(history);
            });
    }
    ~SearchGate()
    {
        open();
        fake_.set_history_handler({});
    }
    SearchGate(const SearchGate&) = delete;
    SearchGate& operator=(const SearchGate&) = delete;

    // True once `count` searches have reached the gate, false after `timeout_ms`.
    bool wait_until_reached(int count = 1, int timeout_ms = 5000)
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                        [this, count] { return state_->reached >= count; });
    }
    void open()
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->opened = true;
        state_->changed.notify_all();
    }
    int reached() const
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->reached;
    }
    // Whether a search ran on the application's (GUI) thread.
    bool searched_on_app_thread() const
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->on_app_thread;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int reached = 0;
        bool opened = false;
        bool on_app_thread = false;
    };
    FakeQuoteClient& fake_;
    std::shared_ptr<State> state_;
};

}  // namespace test_support
