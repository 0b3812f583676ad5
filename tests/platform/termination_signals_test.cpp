#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handlers are process-wide: the test puts back what was there before, so that the rest of
// the run ends on these signals as usual.
class SavedSignalActions {
public:
    SavedSignalActions()
    {
        for (int i = 0; i < 3; ++i) {
            ::sigaction(kSignals[i], nullptr, &saved_[i]);
        }
    }
    ~SavedSignalActions()
    {
        for (int i = 0; i < 3; ++i) {
            ::sigaction(kSignals[i], &saved_[i], nullptr);
        }
    }

private:
    struct sigaction saved_[3]{};
};

bool process_events_until(const std::function<bool()>& done, int timeout_ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

}  // namespace

TEST(TerminationSignals, EachSignalBecomesOneCallOnTheContextThread)
{
    SavedSignalActions restore;
    QObject context;
    std::vector<bool> on_context_thread;
    ASSERT_TRUE(platform::install_termination_handler(
        &context, [&] { on_context_thread.push_back(QThread::currentThread() == context.thread()); }));

    // Nothing runs inside the signal handler itself: the call waits for the event loop.
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(on_context_thread.empty());
    EXPECT_TRUE(process_events_until([&] { return on_context_thread.size() == 1; }));

    // A signal taken on another thread is still handled on the context's thread, and each of
    // the three signals counts once.
    std::thread sender([] {
        for (int signal_number : {SIGINT, SIGHUP}) {
            ::kill(::getpid(), signal_number);
        }
    });
    sender.join();
    EXPECT_TRUE(process_events_until([&] { return on_context_thread.size() == 3; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(on_context_thread, std::vector<bool>(3, true));

    // The handlers are installed once per process.
    EXPECT_FALSE(platform::install_termination_handler(&context, [] {}));

    // Signals arriving faster than the event loop reads them fill the handler's socket, and its
    // write starts failing; the interrupted code must still find errno as it left it.
    int changed_at = -1;
    for (int i = 0; i < 20000 && changed_at < 0; ++i) {
        errno = EDOM;
        ::raise(SIGHUP);
        if (errno != EDOM) {
            changed_at = i;
        }
    }
    EXPECT_EQ(changed_at, -1) << "errno changed by the signal handler";
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}
