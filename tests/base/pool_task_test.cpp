// Background work hands its result to a living receiver on the receiver's thread, and to nobody
// once the receiver is gone.
#include "base/pool_task.h"
#include "support/event_pump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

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

// Reports come back through the task's relay, as the result does: on the receiver's thread, in the
// order sent, every one before the result.
TEST(PoolTaskReports, ArriveInOrderBeforeTheResult)
{
    QObject receiver;
    std::vector<int> reports;
    std::vector<QThread*> threads;
    std::optional<std::size_t> reports_at_result;
    base::run_in_pool_reporting<int>(
        QThreadPool::globalInstance(), &receiver,
        [](const base::PoolReports<int>& out) {
            for (int i = 0; i < 200; ++i) {
                out.send(i);
            }
            return 200;
        },
        [&](int report) {
            reports.push_back(report);
            threads.push_back(QThread::currentThread());
        },
        [&](int result) {
            EXPECT_EQ(result, 200);
            reports_at_result = reports.size();
        });
    ASSERT_TRUE(pump_until([&] { return reports_at_result.has_value(); }));
    EXPECT_EQ(*reports_at_result, 200u);
    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), QThread::currentThread()), 200);
}

// Receivers destroyed while their work still reports, many times over: none of them gets a report
// or a result once it is gone, and no report is posted to a receiver that is being destroyed.
TEST(PoolTaskReports, AReceiverDestroyedWhileReportsAreInFlightGetsNone)
{
    constexpr int ROUNDS = 600;
    struct Round {
        bool gone = false;
        int before = 0;
        int after = 0;
        bool late_result = false;
    };
    std::vector<Round> rounds(ROUNDS);
    std::atomic<int> ended{0};
    for (int i = 0; i < ROUNDS; ++i) {
        Round& round = rounds[static_cast<std::size_t>(i)];
        auto receiver = std::make_unique<QObject>();
        base::run_in_pool_reporting<int>(
            QThreadPool::globalInstance(), receiver.get(),
            [&ended](const base::PoolReports<int>& out) {
                for (int k = 0; k < 40; ++k) {
                    out.send(k);
                    if (k % 8 == 0) {
                        QThread::yieldCurrentThread();
                    }
                }
                return ++ended;
            },
            [&round](int) { ++(round.gone ? round.after : round.before); },
            [&round](int) { round.late_result = round.gone; });
        if (i % 3 == 1) {
            // Some reports have arrived, the rest are on their way when the receiver goes.
            pump_until([&round] { return round.before > 0; }, 2000);
        }
        receiver.reset();
        round.gone = true;
    }
    ASSERT_TRUE(pump_until([&] { return ended.load() == ROUNDS; }, 20000));
    test_support::pump_for(100);
    int delivered_before = 0;
    for (const Round& round : rounds) {
        EXPECT_EQ(round.after, 0);
        EXPECT_FALSE(round.late_result);
        delivered_before += round.before;
    }
    EXPECT_GT(delivered_before, 0);
}

// A copy of the reports kept past the work (by a helper it started) sends into nothing: the relay
// is gone with the result's hand-back.
TEST(PoolTaskReports, AReportSentAfterTheWorkReturnedIsDropped)
{
    QObject receiver;
    std::optional<base::PoolReports<int>> kept;
    std::vector<int> reports;
    bool done = false;
    base::run_in_pool_reporting<int>(
        QThreadPool::globalInstance(), &receiver,
        [&kept](const base::PoolReports<int>& out) {
            out.send(1);
            kept.emplace(out);
        },
        [&reports](int report) { reports.push_back(report); }, [&done] { done = true; });
    ASSERT_TRUE(pump_until([&] { return done; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kept->send(2);
    std::thread([&kept] { kept->send(3); }).join();
    test_support::pump_for(50);
    EXPECT_EQ(reports, std::vector<int>{1});
}
