#pragma once
// The built program as a user starts it, for the tests that answer its launch gate: an X server
// of the test's own (Xvfb, on a display number it picks itself), the program on the xcb platform
// with a data folder of its own, the moments it writes when KESTRAVA_BENCH_MOMENTS names a
// descriptor (kestrava/ui/shell/bench_moments.h), and keys given through the X server (xdotool).
// POSIX only. Xvfb and xdotool come with the project's dependencies (scripts/install-deps.sh).
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace test_support {

// Xvfb at 1366x768, until destroyed.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server could not be started (error() says why).
    const QString& display() const { return display_; }
    const QString& error() const { return error_; }

private:
    QProcess process_;
    QString display_;
    QString error_;
};

// One run of build/bin/kestrava on `x`, over the data folder `data`, with `env` added to the
// test's environment. Ended (terminated, then killed) when destroyed.
class ProgramRun {
public:
    ProgramRun(const XServer& x, const QString& data, const QMap<QString, QString>& env = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    static QString program_path();

    bool started() const { return started_; }
    qint64 pid() const { return process_.processId(); }
    // The fields after the time of the first moment `event` written, once it is there; none
    // when it has not come within `timeout_ms` or the program ended.
    std::optional<QStringList> wait_for(const QString& event, int timeout_ms);
    // Gives `key` (an xdotool key name) to the launch gate, with the pointer over it as a user's
    // would be, once the gate has painted; true once the gate took it.
    bool key_at_gate(const QString& key);
    // Bytes the process has read so far (/proc/PID/io rchar), or none.
    std::optional<qint64> bytes_read() const;
    // Waits for the program to end by itself; its exit code, or none.
    std::optional<int> wait_for_exit(int timeout_ms);
    // A termination request (the system's way of closing the windows), then the exit code.
    std::optional<int> terminate(int timeout_ms = 15000);

private:
    QString display_;
    QString moments_path_;
    QProcess process_;
    bool started_ = false;
};

}  // namespace test_support
