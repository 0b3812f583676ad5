// Background work hands its result to a living receiver on the receiver's thread, and to nobody
// once the receiver is gone.
#include "base/pool_task.h"
#include "support/event_pump.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>

using test_support::pump_until;

TEST(PoolTask, ResultArrivesOnTheReceiversThread)
{
    QObject receiver;
    std::atomic<QThread*> worker_thread{nullptr};
    QThread* delivered_on = nullptr;
    int result = 0;
    base::run_in_pool(
        &receiver,
        [&worker_thread] {
            worker_thread = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            delivered_on = QThread::currentThread();
            result = value;
        });
    ASSERT_TRUE(pump_until([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(delivered_on, QThread::currentThread());
    EXPECT_NE(worker_thread.load(), QThread::currentThread());
}

TEST(PoolTask, AReceiverDestroyedMeanwhileGetsNothing)
{
    auto receiver = std::make_unique<QObject>();
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    bool delivered = false;
    base::run_in_pool(
        receiver.get(),
        [&] {
            while (!release) {
                QThread::msleep(1);
            }
            finished = true;
        },
        [&] { delivered = true; });
    receiver.reset();
    release = true;
    ASSERT_TRUE(pump_until([&] { return finished.load(); }));
    test_support::pump_for(50);
    EXPECT_FALSE(delivered);
}

TEST(PoolTask, AThrowingWorkReportsItsTextInsteadOfAResult)
{
    QObject receiver;
    QString error;
    bool delivered = false;
    base::run_in_pool(
        &receiver, []() -> int { throw std::runtime_error("service unreachable"); }, [&](int) { delivered = true; },
        [&](const QString& text) { error = text; });
    ASSERT_TRUE(pump_until([&] { return !error.isEmpty(); }));
    EXPECT_EQ(error, "service unreachable");
    EXPECT_FALSE(delivered);
}

// Receivers destroyed while their tasks end, many times over: the pool threads must never post to
// a receiver that is being destroyed (a crash), and none of them gets a result.
TEST(PoolTask, ReceiversDestroyedAsTheirWorkEndsGetNothing)
{
    std::atomic<int> ended{0};
    int delivered = 0;
    constexpr int ROUNDS = 2000;
    for (int i = 0; i < ROUNDS; ++i) {
        auto receiver = std::make_unique<QObject>();
        base::run_in_pool(
            receiver.get(), [&ended] { return ++ended; }, [&](int) { ++delivered; });
        if (i % 2 == 0) {
            QThread::yieldCurrentThread();  // some end before the receiver goes, some after
        }
    }
    ASSERT_TRUE(pump_until([&] { return ended.load() == ROUNDS; }));
    test_support::pump_for(50);
    EXPECT_EQ(delivered, 0);
}
