#pragma once
// Runs the event loop of the test's thread until a condition holds, for tests that wait on timers,
// worker threads or queued signals. Include as "support/event_pump.h".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace test_support {

// Processes events until `pred()` is true (then true) or `timeout_ms` has passed (then false).
template <typename Pred>
bool pump_until(Pred pred, int timeout_ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeout_ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Processes events for `ms` milliseconds.
inline void pump_for(int ms)
{
    pump_until([] { return false; }, ms);
}

}  // namespace test_support
