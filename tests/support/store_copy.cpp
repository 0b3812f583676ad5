#include "support/store_copy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <csignal>

namespace test_support {

StoreCopy::StoreCopy(const QStringList& arguments)
{
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("store_copy")), arguments);
    started_ = process_.waitForStarted(10000);
}

StoreCopy::~StoreCopy()
{
    if (process_.state() != QProcess::NotRunning) {
        kill_hard();
    }
}

void StoreCopy::go()
{
    process_.write("go\n");
    process_.waitForBytesWritten(5000);
}

bool StoreCopy::wait_for_line(const QByteArray& line, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    QByteArray seen;
    while (!deadline.hasExpired()) {
        seen += process_.readAllStandardOutput();
        if (seen.split('\n').contains(line)) {
            return true;
        }
        if (process_.state() == QProcess::NotRunning) {
            return false;
        }
        process_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, qMin<qint64>(100, deadline.remainingTime()))));
    }
    return false;
}

bool StoreCopy::finish(int timeout_ms)
{
    process_.closeWriteChannel();
    const bool ended = process_.waitForFinished(timeout_ms);
    errors_ = QString::fromUtf8(process_.readAllStandardError());
    if (!ended) {
        kill_hard();
        errors_ += QStringLiteral("(did not end in time)");
        return false;
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

void StoreCopy::kill_hard()
{
    const qint64 pid = process_.processId();
    if (pid > 0) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    process_.waitForFinished(10000);
}

}  // namespace test_support
