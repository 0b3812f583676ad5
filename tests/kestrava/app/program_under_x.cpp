/*
 * Starts a private X server and runs the program on it, so that tests can follow the program and
 * send it keys. XServer comes first, since its display name goes into the environment of the
 * program and of xdotool. The program appends its moments to a file through an inherited
 * descriptor, and wait_for() polls that file. key_at_gate() builds on it twice: one moment gives
 * the pointer position, another confirms the key. Ending a run goes from a polite request to a
 * kill, in the destructors too.
 */
#include "program_under_x.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace test_support {
namespace {

// The descriptor the program writes its moments to.
constexpr int MOMENTS_FD = 9;

QProcessEnvironment with_display(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    return env;
}

}  // namespace

// Blocks until the server has named its display or failed. Nothing is thrown: on failure display_
// stays empty and error_ holds the reason, so a caller has to look at them before it starts a run.
XServer::XServer()
{
    // The server writes the display number it took to standard output once it is ready.
    process_.setProgram(QStringLiteral("Xvfb"));
    // "-displayfd 1" makes the server choose a free display number and print it, so servers of
    // several tests can run side by side without agreeing on numbers.
    process_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("Xvfb could not be started (scripts/install-deps.sh installs it): ") +
                 process_.errorString();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // The number may arrive in pieces, and only the newline shows that it is complete: "1" could
    // be the start of "12". The loop also ends after 15 s or when the server exits.
    while (!out.contains('\n') && timer.elapsed() < 15000 && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(200);
        out += process_.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok) {
        error_ = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(process_.readAllStandardError());
        return;
    }
    display_ = QStringLiteral(":%1").arg(number);
}

XServer::~XServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

QString ProgramRun::program_path()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kestrava");
}

// Starts the program at once and waits up to 10 s for it. started() has to be checked, as a failed
// start is not reported in any other way.
ProgramRun::ProgramRun(const XServer& x, const QString& data, const QMap<QString, QString>& env)
    : display_(x.display()), moments_path_(QDir(data).absoluteFilePath(QStringLiteral("../moments.txt")))
{
    // The program appends and wait_for() reads from the top, so moments left by an earlier run
    // would be taken for this one's. The file lies next to the data folder, which means that runs
    // whose data folders share a parent share this file as well.
    QFile::remove(moments_path_);
    QProcessEnvironment penv = with_display(display_);
    penv.insert(QStringLiteral("KESTRAVA_DATA_DIR"), data);
    penv.remove(QStringLiteral("VANTRELAPP_DATA_DIR"));
    penv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    penv.insert(QStringLiteral("KESTRAVA_BENCH_MOMENTS"), QString::number(MOMENTS_FD));
    // The caller's values go in last and win over the ones set above.
    for (auto it = env.begin(); it != env.end(); ++it) {
        penv.insert(it.key(), it.value());
    }
    process_.setProcessEnvironment(penv);
    // Error output goes straight to the test's own, where it helps to explain a failure. Standard
    // output is dropped.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    // Made before the fork: the child only opens and moves a descriptor before the exec.
    const QByteArray moments = QFile::encodeName(moments_path_);
    process_.setChildProcessModifier([moments] {
        const int fd = ::open(moments.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // When open() happens to return descriptor 9 itself there is nothing to move, and the
        // close() below would shut the very descriptor the program is to write to.
        if (fd >= 0 && fd != MOMENTS_FD) {
            ::dup2(fd, MOMENTS_FD);
            ::close(fd);
        }
    });
    process_.start(program_path(), {});
    started_ = process_.waitForStarted(10000);
}

ProgramRun::~ProgramRun()
{
    if (process_.state() != QProcess::NotRunning) {
        terminate(5000);
    }
    // terminate() gives none for a crash as well as for a timeout, so the state is asked again to
    // learn whether a kill is still needed.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Reads the whole file again in each round and returns the first line that fits. A line
// "gate_shown 1234 683 384" gives {"683", "384"}: the name and the time are cut off. A file that
// is not there yet counts as one without moments.
std::optional<QStringList> ProgramRun::wait_for(const QString& event, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        QFile file(moments_path_);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QStringList fields = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (fields.size() >= 2 && fields[0] == event) {
                    return fields.mid(2);
                }
            }
        }
        // This check comes after the read on purpose. When the wait below notices the end of the
        // program, the file is read once more, so a moment written just before the exit is still
        // found.
        if (timer.elapsed() > timeout_ms || process_.state() == QProcess::NotRunning) {
            return std::nullopt;
        }
        // Serves as the 50 ms pause between reads and also brings the process state up to date. It
        // returns early when the program ends.
        process_.waitForFinished(50);
    }
}

bool ProgramRun::key_at_gate(const QString& key)
{
    const std::optional<QStringList> gate = wait_for(QStringLiteral("gate_shown"), 60000);
    // The first two fields are used as the pointer position, so a gate moment without both is no
    // use here.
    if (!gate || gate->size() < 2) {
        return false;
    }
    // The key goes to the window under the pointer (the server's focus follows it).
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(with_display(display_));
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), gate->at(0), gate->at(1), QStringLiteral("key"), key});
        if (!xdotool.waitForFinished(10000)) {
            return false;
        }
        if (wait_for(QStringLiteral("gate_key"), 3000)) {
            return true;
        }
    }
    return false;
}

std::optional<qint64> ProgramRun::bytes_read() const
{
    // pid() is 0 once the program has ended. There is no such folder under /proc, so the open
    // fails and the result is none.
    QFile io(QStringLiteral("/proc/%1/io").arg(pid()));
    if (!io.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            bool ok = false;
            const qint64 value = line.mid(6).trimmed().toLongLong(&ok);
            return ok ? std::optional<qint64>(value) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<int> ProgramRun::wait_for_exit(int timeout_ms)
{
    if (!process_.waitForFinished(timeout_ms) || process_.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return process_.exitCode();
}

std::optional<int> ProgramRun::terminate(int timeout_ms)
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
    }
    return wait_for_exit(timeout_ms);
}

}  // namespace test_support
