// Runs the built program offscreen in a fresh data folder and ends it with a termination request
// at the launch gate: first-run files, log line format and an orderly exit code.
#include "support/temp_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

namespace {

QString program_path()
{
    // The program is looked for beside the test binary, so both have to be built into the same
    // folder. The tests skip themselves when nothing executable is there.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kestrava");
}

// Whether the process has installed its own SIGTERM handler yet (Linux /proc).
bool catches_sigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            // The text after the 7 characters of "SigCgt:" is a hexadecimal mask in which signal n
            // has bit n - 1. SIGTERM is 15 on Linux, so bit 14 is tested: a mask of
            // 0000000000004000 means the handler is in place.
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (1ULL << (SIGTERM - 1))) != 0;
        }
    }
    return false;
}

// The defaults describe a failed run. A program that never started comes back with them unchanged,
// so it cannot pass for an orderly exit.
struct RunResult {
    bool finished = false;
    int exit_code = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
};

// Runs the program over `data`, waits until it handles SIGTERM itself, then asks it to end until
// it does. `finished` is true only when the program ended on a request, not when it had to be
// killed.
RunResult run_until_gate_and_terminate(const QString& data)
{
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRAVA_DATA_DIR"), data);
    env.remove(QStringLiteral("VANTRELAPP_DATA_DIR"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proc.setProcessEnvironment(env);
    proc.start(program_path(), {});
    RunResult result;
    if (!proc.waitForStarted(10000)) {
        return result;
    }
    // Waits up to 200 x 50 ms = 10 s. Without a handler the default action of SIGTERM ends the
    // process at once, which QProcess reports as CrashExit, and the test would fail for a reason
    // that has nothing to do with the gate.
    for (int i = 0; i < 200 && !catches_sigterm(proc.processId()); ++i) {
        QThread::msleep(50);
    }
    // A request that comes before the gate is open closes nothing; repeat until the program ends.
    for (int i = 0; i < 40 && !result.finished; ++i) {
        ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
        // Each request gets half a second, 20 s over the 40 rounds. The loop has to stop as soon
        // as the program ends: processId() is then 0, and kill() with 0 signals the test's own
        // process group.
        result.finished = proc.waitForFinished(500);
    }
    result.exit_code = proc.exitCode();
    result.status = proc.exitStatus();
    // A program that outlived all the requests is killed and reaped so that it does not run on
    // after the test. `finished` stays false, which the caller reads as a failure.
    if (!result.finished) {
        proc.kill();
        proc.waitForFinished();
    }
    return result;
}

TEST(ProgramStart, FirstRunFilesLogAndOrderlyExitAtTheGate)
{
    if (!QFileInfo(program_path()).isExecutable()) {
        GTEST_SKIP() << "program not built: " << program_path().toStdString();
    }
    QTemporaryDir tmp;
    // Neither "fresh" nor "data" exists yet, so the program has to create the whole path and not
    // just the last folder.
    const QString data = tmp.filePath("fresh/data");

    const RunResult first = run_until_gate_and_terminate(data);
    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.status, QProcess::NormalExit);
    EXPECT_EQ(first.exit_code, 0);

    EXPECT_TRUE(QFileInfo(data + "/ui_settings.json").isFile());
    EXPECT_TRUE(QFileInfo(data + "/trade_journal.json").isFile());
    const QString log = QString::fromUtf8(read_text_file(data + "/logs/vantrel_app.log"));
    // MultilineOption lets ^ and $ match at every line of the log. Without it the pattern would
    // fit only a log that holds this one line and nothing else.
    const QRegularExpression line(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d INFO \[kestrava\.main\] Launch agreement declined or closed; exiting before main window\.$)",
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(log).hasMatch()) << log.toStdString();

    // A second start rewrites neither first-run file.
    const QByteArray journal = read_text_file(data + "/trade_journal.json");
    const QByteArray settings = read_text_file(data + "/ui_settings.json");
    const RunResult second = run_until_gate_and_terminate(data);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(read_text_file(data + "/trade_journal.json"), journal);
    EXPECT_EQ(read_text_file(data + "/ui_settings.json"), settings);
    // One line for each of the two runs: the second start appends to the log and does not begin it
    // anew.
    EXPECT_EQ(QString::fromUtf8(read_text_file(data + "/logs/vantrel_app.log")).count("Launch agreement declined"), 2);
}

// Qt by itself aborts when no platform plugin can start, and that would show as CrashExit. The
// test asks for a normal exit with code 1 instead, with the failure told both on standard error
// and in a log file of its own.
TEST(ProgramStart, NoDisplayIsAReportedStartupFailureWithExitCodeOne)
{
    if (!QFileInfo(program_path()).isExecutable()) {
        GTEST_SKIP() << "program not built: " << program_path().toStdString();
    }
    QTemporaryDir tmp;
    const QString data = tmp.filePath("data");
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRAVA_DATA_DIR"), data);
    env.remove(QStringLiteral("VANTRELAPP_DATA_DIR"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));  // and no display to reach
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    proc.setProcessEnvironment(env);
    proc.start(program_path(), {});
    // This also covers the start: a program that could not be launched makes the wait return
    // false, and the assertion stops the test before it reads an exit code that means nothing.
    ASSERT_TRUE(proc.waitForFinished(30000));
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 1);
    const QString err = QString::fromUtf8(proc.readAllStandardError());
    EXPECT_TRUE(err.contains("Kestrava failed during startup.")) << err.toStdString();
    const QString log = QString::fromUtf8(read_text_file(data + "/logs/bootstrap_error.log"));
    EXPECT_TRUE(log.contains("=== bootstrap failure ===")) << log.toStdString();
    EXPECT_TRUE(log.contains("The window system could not be started")) << log.toStdString();
}

}  // namespace
