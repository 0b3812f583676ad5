#include "platform/process_launch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The detached program outlives the call: its output appears when it is done, written to a side
// file and renamed so that a half-written file is never read.
QByteArray wait_for_file(const QString& path, int timeout_ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(path) && clock.elapsed() < timeout_ms) {
        QThread::msleep(10);
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `script` with /bin/sh detached in `working_dir`; `$OUT` names the file it should write.
// `prelude` runs before the output file is opened.
bool start_shell(const QString& script, const QStringList& extra, const QString& working_dir, const QString& out,
                 QString* error, const QString& prelude = QStringLiteral(":"))
{
    QStringList arguments = {
        QStringLiteral("-c"),
        QStringLiteral("OUT='%1'; %2; { %3; } > \"$OUT.part\" && mv \"$OUT.part\" \"$OUT\"").arg(out, prelude, script),
        QStringLiteral("sh")};
    arguments += extra;
    return platform::start_detached(QStringLiteral("/bin/sh"), arguments, working_dir, error);
}

}  // namespace

TEST(StartDetached, RunsTheProgramWithItsArgumentsInTheWorkingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString work = dir.filePath(QStringLiteral("work dir"));
    ASSERT_TRUE(QDir().mkpath(work));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    QString error = QStringLiteral("untouched");
    ASSERT_TRUE(start_shell(QStringLiteral("pwd -P; printf '%s\\n' \"$@\""),
                            {QStringLiteral("two words"), QString(), QStringLiteral("caf\u00e9 $HOME")}, work, out,
                            &error));
    EXPECT_EQ(error, QStringLiteral("untouched"));  // success leaves the error alone
    const QStringList lines = QString::fromUtf8(wait_for_file(out)).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QFileInfo(work).canonicalFilePath());
    // Each argument arrives as one word, empty and non-ASCII ones too, and nothing is expanded.
    EXPECT_EQ(lines[1], QStringLiteral("two words"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("caf\u00e9 $HOME"));
}

TEST(StartDetached, EmptyWorkingFolderMeansTheCurrentOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(start_shell(QStringLiteral("pwd -P"), {}, QString(), out, nullptr));
    EXPECT_EQ(QString::fromUtf8(wait_for_file(out)).trimmed(), QFileInfo(QDir::currentPath()).canonicalFilePath());
}

TEST(StartDetached, ChildHasItsOwnSessionAndNoInheritedDescriptors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A descriptor that a plain exec would hand on: opened without close-on-exec.
    const int inherited = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inherited, 3);
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // The descriptor is looked at before the shell opens the output file and might reuse its number.
    const bool started =
        start_shell(QStringLiteral("cut -d' ' -f6 /proc/$$/stat; echo $FD"), {}, dir.path(), out, nullptr,
                    QStringLiteral("if [ -e /proc/$$/fd/%1 ]; then FD=open; else FD=closed; fi").arg(inherited));
    ::close(inherited);
    ASSERT_TRUE(started);
    const QStringList lines = QString::fromUtf8(wait_for_file(out)).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    bool ok = false;
    const qint64 child_session = lines[0].toLongLong(&ok);
    ASSERT_TRUE(ok) << lines[0].toStdString();
    EXPECT_NE(child_session, static_cast<qint64>(::getsid(0)));
    EXPECT_NE(child_session, static_cast<qint64>(platform::current_process_id()));
    EXPECT_EQ(lines[1], QStringLiteral("closed"));
}

TEST(StartDetached, FailuresAreReportedWithTheirReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString not_executable = dir.filePath(QStringLiteral("script.sh"));
    {
        QFile file(not_executable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho hi\n");
    }
    ASSERT_TRUE(QFile::setPermissions(not_executable, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    struct Case {
        QString program;
        QString working_dir;
        QString error;
    };
    const Case cases[] = {
        {missing, dir.path(), missing + QStringLiteral(": No such file or directory")},
        {not_executable, dir.path(), not_executable + QStringLiteral(": Permission denied")},
        // The folder is entered before the program starts; a missing one stops it, and the
        // reason names the folder, not the program.
        {QStringLiteral("/bin/sh"), dir.filePath(QStringLiteral("no/such/folder")),
         dir.filePath(QStringLiteral("no/such/folder")) + QStringLiteral(": No such file or directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString() + " in " + c.working_dir.toStdString());
        QString error;
        EXPECT_FALSE(platform::start_detached(c.program, {}, c.working_dir, &error));
        EXPECT_EQ(error, c.error);
        // Without a place for the reason the answer is the same.
        EXPECT_FALSE(platform::start_detached(c.program, {}, c.working_dir));
    }
}

TEST(StartDetached, WindowsOnlyLaunchesAreNotSupportedHere)
{
    EXPECT_FALSE(platform::windows_installer_launch_supported());
    EXPECT_EQ(platform::current_process_id(), static_cast<std::int64_t>(::getpid()));
}
