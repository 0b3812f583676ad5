/*
 * Starts a program through a double fork, so that the caller never has to wait for it, and reports
 * whether the start worked. The caller reaps the short-lived first child, then reads a
 * close-on-exec pipe: end of file means the exec succeeded or was never reached, two integers name
 * the failed step and its errno. The remaining functions answer simple platform queries.
 */
#include "platform/process_launch.h"

#include <QDir>
#include <QFile>

#if !defined(Q_OS_WIN)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

namespace platform {

#if !defined(Q_OS_WIN)
namespace {
constexpr int kFailedChdir = 1;
constexpr int kFailedExec = 2;
}  // namespace

bool start_detached(const QString& program, const QStringList& arguments, const QString& working_dir, QString* error)
{
    auto report = [&](const QString& text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    // Everything the child needs is prepared before fork: only async-signal-safe calls follow.
    std::vector<std::string> storage;
    // execv searches no PATH and runs after chdir, so a relative program path is resolved against
    // the working folder.
    storage.push_back(QFile::encodeName(program).toStdString());
    for (const QString& a : arguments) {
        storage.push_back(a.toLocal8Bit().toStdString());
    }
    // The pointers refer into storage, which must not grow after this point, as reallocation would
    // leave them dangling.
    std::vector<char*> argv;
    for (std::string& s : storage) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    const std::string dir = QFile::encodeName(working_dir.isEmpty() ? QDir::currentPath() : working_dir).toStdString();
    struct rlimit limit {};
    const int max_fd = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                           ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536))
                           : 4096;

    int status_pipe[2];
    if (pipe2(status_pipe, O_CLOEXEC) != 0) {
        return report(QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno)));
    }
    const pid_t first = fork();
    if (first < 0) {
        const int e = errno;
        close(status_pipe[0]);
        close(status_pipe[1]);
        return report(QStringLiteral("fork: ") + QString::fromLocal8Bit(std::strerror(e)));
    }
    if (first == 0) {
        setsid();
        const pid_t second = fork();
        if (second != 0) {
            // _exit skips the exit handlers and stdio buffers copied from the parent, which would
            // otherwise run or be flushed a second time.
            _exit(second < 0 ? 1 : 0);
        }
        for (int fd = 3; fd < max_fd; ++fd) {
            // The write end must stay open to report a failure; a successful exec closes it.
            if (fd != status_pipe[1]) {
                close(fd);
            }
        }
        // The parent learns which step failed, so that the reason names the folder or the program.
        int failure[2] = {kFailedExec, 0};
        if (chdir(dir.c_str()) != 0) {
            failure[0] = kFailedChdir;
        } else {
            execv(argv[0], argv.data());
        }
        failure[1] = errno;
        [[maybe_unused]] const ssize_t n = write(status_pipe[1], failure, sizeof failure);
        _exit(127);
    }
    // While the parent still held a write end, the read below would never see end of file and
    // would block for good.
    close(status_pipe[1]);
    int wstatus = 0;
    while (waitpid(first, &wstatus, 0) < 0 && errno == EINTR) {
    }
    int failure[2] = {0, 0};
    ssize_t got = 0;
    do {
        got = read(status_pipe[0], failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(status_pipe[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        const QString what = failure[0] == kFailedChdir ? QFile::decodeName(dir.c_str()) : program;
        return report(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(failure[1]))));
    }
    // Covers an empty pipe without an exec: the first child exits with 1 when the second fork
    // fails, so no process was left to write a reason.
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
        return report(QStringLiteral("Could not start %1").arg(program));
    }
    return true;
}

bool windows_installer_launch_supported()
{
    return false;
}

std::int64_t current_process_id()
{
    return static_cast<std::int64_t>(getpid());
}
#endif

}  // namespace platform
