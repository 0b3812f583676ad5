#pragma once
// Widget tests that need a real X server: focus, activation and the scrolling that follows them
// behave there as on a desktop, not as on the offscreen platform the suites run on. The test starts
// Xvfb on a display number the server picks itself (-displayfd) and runs a test case of its own
// program in a child process on the xcb platform there. The child case is named DISABLED_... so that
// a plain run of the suite passes it by; the child is asked for it by name.
// Include as "support/x_display.h".
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

namespace test_support {

// An Xvfb server of the test's own, stopped on destruction.
class XvfbDisplay {
public:
    // Whether Xvfb can be started at all (scripts/install-deps.sh installs it).
    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    XvfbDisplay(int width, int height)
    {
        // The server writes the display number it took to the descriptor named: its output here.
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.setStandardErrorFile(QProcess::nullDevice());
        server_.start();
        if (!server_.waitForStarted(10000)) {
            return;
        }
        QByteArray named;
        while (!named.contains('\n') && server_.state() == QProcess::Running && server_.waitForReadyRead(20000)) {
            named += server_.readAllStandardOutput();
        }
        bool number = false;
        named.trimmed().toInt(&number);
        if (number) {
            name_ = QStringLiteral(":") + QString::fromLatin1(named.trimmed());
        }
    }
    ~XvfbDisplay()
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000)) {
                server_.kill();
                server_.waitForFinished(5000);
            }
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

struct ChildRun {
    int exit_code = -1;
    QString output;
};

// Runs the test case `full_name` ("Suite.DISABLED_Case") of this program on `display` with the xcb
// platform and waits for it.
inline ChildRun run_case_on_display(const QString& display, const QString& full_name, int timeout_ms = 120000)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + full_name});
    ChildRun run;
    if (!child.waitForFinished(timeout_ms)) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    run.exit_code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

}  // namespace test_support
