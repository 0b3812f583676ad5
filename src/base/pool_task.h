#pragma once
// Background work on the global thread pool with its result handed back to a living receiver.
// The one pattern for work that must not block the GUI thread: the work runs on a pool thread
// with copies of its inputs, the result (and what it reports while it runs) is delivered on the
// receiver's thread, and a receiver that was destroyed meanwhile simply gets nothing.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QThreadPool>

namespace base {

namespace detail {

inline QString pool_error_text(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace detail

// The most threads of network_pool(): its tasks wait on the network, not on the processor.
inline constexpr int NETWORK_POOL_THREADS = 12;

// The pool for work that waits on the network (market panels, live re-marking, settlement's
// price searches). Qt's own painting borrows threads of the global pool for large fills and image
// conversions and blocks the GUI thread until it gets them, so the global pool must never be
// filled with tasks that wait seconds for an answer: such tasks run here. The pool belongs to the
// application object, which waits for its tasks when it ends (requests are cancelled first by the
// closing window). Any thread may ask for it; the program makes it on the application's thread at
// start, since a pool first made on another thread cannot be the application's child.
inline QThreadPool* network_pool()
{
    static std::mutex making;
    static QPointer<QThreadPool> pool;
    const std::lock_guard<std::mutex> lock(making);
    if (pool.isNull()) {
        QCoreApplication* app = QCoreApplication::instance();
        const bool app_thread = app != nullptr && app->thread() == QThread::currentThread();
        pool = new QThreadPool(app_thread ? app : nullptr);
        pool->setMaxThreadCount(NETWORK_POOL_THREADS);
        pool->setObjectName(QStringLiteral("networkPool"));
    }
    return pool.data();
}

namespace detail {

// The way from a task's pool thread to its relay in the receiver's thread. It is open while the
// work runs and closed, before the result is posted, once the work has returned: a report posted
// while it is open is queued ahead of the result, and the relay is not deleted before the result's
// hand-back has run.
struct RelayChannel {
    std::mutex mutex;
    QObject* relay = nullptr;  // null once closed
    QPointer<QObject> guard;   // the receiver; checked only on the receiver's thread
};

// Runs work() on `pool` and hands its result (or its failure) back through the channel's relay.
template <typename Work, typename Done>
void run_relayed(QThreadPool* pool, QObject* receiver, const std::shared_ptr<RelayChannel>& channel, Work work,
                 Done done, std::function<void(const QString&)> failed)
{
    // The receiver may be destroyed in its thread at any moment, so the pool thread never uses a
    // pointer to it: checking a guard there and then posting to the receiver could post to a dead
    // object. The relay is checked and deleted on the receiver's own thread.
    auto* relay = new QObject;
    relay->moveToThread(receiver->thread());
    channel->relay = relay;
    channel->guard = receiver;
    pool->start([channel, relay, work = std::move(work), done = std::move(done), failed = std::move(failed)]() mutable {
        using Result = std::invoke_result_t<Work&>;
        std::exception_ptr error;
        // What a living receiver gets when the work did not throw.
        std::function<void()> deliver;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                deliver = std::move(done);
            } else {
                deliver = [done = std::move(done), result = std::make_shared<Result>(work())]() mutable {
                    done(std::move(*result));
                };
            }
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(channel->mutex);
            channel->relay = nullptr;
        }
        QMetaObject::invokeMethod(
            relay,
            [relay, guard = channel->guard, error, deliver = std::move(deliver), failed = std::move(failed)] {
                relay->deleteLater();
                if (!guard) {
                    return;
                }
                if (error) {
                    if (failed) {
                        failed(detail::pool_error_text(error));
                    }
                    return;
                }
                deliver();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace detail

// Runs work() on `pool`. Afterwards, on the receiver's thread and only while the receiver lives,
// calls done(result) (done() when work returns void), or failed(error text) when work threw.
// Nothing escapes the pool thread. The result goes back through a relay object of this task's own
// in the receiver's thread.
template <typename Work, typename Done>
void run_in_pool(QThreadPool* pool, QObject* receiver, Work work, Done done,
                 std::function<void(const QString&)> failed = {})
{
    detail::run_relayed(pool, receiver, std::make_shared<detail::RelayChannel>(), std::move(work), std::move(done),
                        std::move(failed));
}

// What a task's work sends its receiver while it runs (progress): each report goes through the
// task's relay, as its result does, and reaches the receiver on the receiver's thread in the order
// sent, before the result, and only while the receiver lives. A report sent once the work has
// returned is dropped. Copies share one channel; any thread may send.
template <typename Report>
class PoolReports {
public:
    using Receive = std::function<void(Report)>;

    PoolReports(std::shared_ptr<detail::RelayChannel> channel, std::shared_ptr<const Receive> receive)
        : channel_(std::move(channel)), receive_(std::move(receive))
    {}

    void send(Report report) const
    {
        const std::lock_guard<std::mutex> lock(channel_->mutex);
        if (channel_->relay == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(
            channel_->relay,
            [guard = channel_->guard, receive = receive_, report = std::move(report)]() mutable {
                if (guard) {
                    (*receive)(std::move(report));
                }
            },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<detail::RelayChannel> channel_;
    std::shared_ptr<const Receive> receive_;
};

// run_in_pool for work that reports while it runs: work(reports) gets a PoolReports whose
// send(report) makes receive(report) run on the receiver's thread, in order and before
// done(result), while the receiver lives. `receive` must not throw.
template <typename Report, typename Work, typename Done>
void run_in_pool_reporting(QThreadPool* pool, QObject* receiver, Work work,
                           typename PoolReports<Report>::Receive receive, Done done,
                           std::function<void(const QString&)> failed = {})
{
    auto channel = std::make_shared<detail::RelayChannel>();
    const PoolReports<Report> reports(
        channel, std::make_shared<const typename PoolReports<Report>::Receive>(std::move(receive)));
    detail::run_relayed(
        pool, receiver, channel, [work = std::move(work), reports]() mutable { return work(reports); }, std::move(done),
        std::move(failed));
}

// run_in_pool on QThreadPool::globalInstance(), for work that keeps the processor busy and
// ends on its own; work that waits on the network goes to network_pool().
template <typename Work, typename Done>
void run_in_pool(QObject* receiver, Work work, Done done, std::function<void(const QString&)> failed = {})
{
    run_in_pool(QThreadPool::globalInstance(), receiver, std::move(work), std::move(done), std::move(failed));
}

// Lets `value` go on a pool thread: a structure of many small parts (a long journal's records or
// rows) costs the calling thread no time to free. `value` must share nothing that another thread
// changes unguarded. `then` runs there once it is gone.
template <typename T>
void release_in_pool(T value, std::function<void()> then = {})
{
    auto held = std::make_shared<T>(std::move(value));
    QThreadPool::globalInstance()->start([held = std::move(held), then = std::move(then)]() mutable {
        held.reset();
        if (then) {
            then();
        }
    });
}

}  // namespace base
