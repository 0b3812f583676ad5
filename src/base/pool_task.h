#pragma once
// Background work on the global thread pool with its result handed back to a living receiver.
// The one pattern for work that must not block the GUI thread: the work runs on a pool thread
// with copies of its inputs, the result is delivered on the receiver's thread, and a receiver
// that was destroyed meanwhile simply gets nothing.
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

// Runs work() on `pool`. Afterwards, on the receiver's thread and only while the receiver lives,
// calls done(result) (done() when work returns void), or failed(error text) when work threw.
// Nothing escapes the pool thread.
template <typename Work, typename Done>
void run_in_pool(QThreadPool* pool, QObject* receiver, Work work, Done done,
                 std::function<void(const QString&)> failed = {})
{
    QPointer<QObject> guard(receiver);
    // The result goes back through a relay of this task's own in the receiver's thread. The
    // receiver may be destroyed there at any moment, so the pool thread never uses a pointer to
    // it: checking a guard there and then posting to the receiver could post to a dead object.
    // The relay lives until the hand-back has run, and is checked on the receiver's own thread.
    auto* relay = new QObject;
    relay->moveToThread(receiver->thread());
    pool->start([guard, relay, work = std::move(work), done = std::move(done), failed = std::move(failed)]() mutable {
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
        QMetaObject::invokeMethod(
            relay,
            [relay, guard, error, deliver = std::move(deliver), failed = std::move(failed)] {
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
