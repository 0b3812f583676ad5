/*
 * Carries a termination signal out of its handler into the Qt event loop. The handler writes the
 * signal number to one end of a socket pair; a notifier on the other end reads it and runs the
 * callback on the context's thread, where calls that are not async-signal-safe are allowed.
 */
#include "platform/termination_signals.h"

#include <QObject>
#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(Q_OS_UNIX)
namespace {

// The first descriptor also marks installation: once it is set, a further call returns false and
// the first callback stays.
int g_signal_fds[2] = {-1, -1};

void on_signal(int signal_number)
{
    // The interrupted code may be about to read errno; the write must not change it.
    const int saved_errno = errno;
    const char byte = static_cast<char>(signal_number);
    [[maybe_unused]] const ssize_t n = ::write(g_signal_fds[0], &byte, 1);  // async-signal-safe
    errno = saved_errno;
}

}  // namespace

bool install_termination_handler(QObject* context, std::function<void()> on_request)
{
    if (g_signal_fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_fds) != 0) {
        return false;
    }
    ::fcntl(g_signal_fds[0], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_signal_fds[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [on_request = std::move(on_request)] {
        char byte = 0;
        if (::read(g_signal_fds[1], &byte, 1) == 1 && on_request) {
            on_request();
        }
    });
    // The handlers come last, when socket and notifier are ready to take a signal. SA_RESTART lets
    // restartable blocking calls resume.
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal_number, &action, nullptr);
    }
    return true;
}

#else

bool install_termination_handler(QObject* /*context*/, std::function<void()> /*on_request*/)
{
    return false;
}

#endif

}  // namespace platform
