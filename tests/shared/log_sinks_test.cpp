/*
 * Checks the file log sink by logging through real spdlog loggers and reading the files back: line
 * layout, removal of token values, roll-over by size and reopening after the folder is gone. The
 * sink's path, format, size limit and backup count are given at construction. Sizes are read right
 * after logging with no flush call, so every record has to reach the file at once.
 */
#include "shared/log_sinks.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <spdlog/logger.h>

namespace {

std::shared_ptr<spdlog::logger> logger_on(const spdlog::sink_ptr& sink)
{
    // The logger's name is what appears between the square brackets of each line, so its length
    // enters the byte counts below.
    return std::make_shared<spdlog::logger>("upd.update_manager", sink);
}

TEST(LogSinks, LineFormatWithAndWithoutMillis)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("plain.log");
    {
        // The first flag adds milliseconds after a comma, the second replaces token values. Both
        // sinks append to one file, and the block ends before it is read so that they are closed
        // by then.
        auto sink = std::make_shared<shared::FileLogSink>(path, shared::LogLineFormat{false, true});
        auto log = logger_on(sink);
        log->warn("Disk {} nearly full", "C:");
        log->info("token=abc123&x=1");
        auto milli = std::make_shared<shared::FileLogSink>(path, shared::LogLineFormat{true, false});
        logger_on(milli)->error("plain token=abc");
    }
    const QStringList lines = QString::fromUtf8(read_text_file(path)).split('\n');
    // Three records, plus the empty string split() yields after the last line feed.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d WARNING \[upd\.update_manager\] Disk C: nearly full$)")
            .match(lines[0])
            .hasMatch())
        << lines[0].toStdString();
    // Only the value up to "&" is replaced; the parameter after it survives.
    EXPECT_TRUE(lines[1].endsWith(R"(INFO [upd.update_manager] token="[REDACTED]"&x=1)")) << lines[1].toStdString();
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} ERROR \[upd\.update_manager\] plain token=abc$)")
            .match(lines[2])
            .hasMatch())
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].isEmpty());
}

TEST(LogSinks, RotatesAtTwoMillionBytesKeepingFiveBackups)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("vantrel_app.log");
    auto sink = std::make_shared<shared::FileLogSink>(path, shared::LogLineFormat{false, false}, 2'000'000, 5);
    auto log = logger_on(sink);
    // Every line is exactly 1000 bytes with its line feed.
    const std::string prefix_sample = "2025-01-01 00:00:00 INFO [upd.update_manager] ";
    // The timestamp has a fixed width, so the sample prefix has the length of every real one: 46
    // bytes, which leaves 953 for the body and 1 for the line feed.
    const std::string body(1000 - prefix_sample.size() - 1, 'x');

    for (int i = 0; i < 1999; ++i) {
        log->info(body);
    }
    EXPECT_EQ(QFileInfo(path).size(), 1'999'000);
    // The marker is 17 characters long, so cutting as many from the body keeps the line at 1000
    // bytes.
    log->info("first-file-marker" + body.substr(17));  // brings the file to exactly 2,000,000: rolls first
    EXPECT_EQ(QFileInfo(path).size(), 1000);
    EXPECT_EQ(QFileInfo(path + ".1").size(), 1'999'000);
    EXPECT_TRUE(read_text_file(path).contains("first-file-marker"));

    // Six more roll-overs: only .1 to .5 exist and the first file's text is gone.
    for (int roll = 0; roll < 6; ++roll) {
        // A file holds 1999 lines before it rolls. With the marker line, 12,001 lines are written
        // after the first roll, which makes six more rolls: five move the marker's file to .5 and
        // the sixth drops it.
        for (int i = 0; i < 2000; ++i) {
            log->info(body);
        }
    }
    for (int n = 1; n <= 5; ++n) {
        EXPECT_TRUE(QFileInfo::exists(path + "." + QString::number(n))) << n;
    }
    EXPECT_FALSE(QFileInfo::exists(path + ".6"));
    for (const QString& name : QDir(tmp.path()).entryList(QDir::Files)) {
        EXPECT_FALSE(read_text_file(tmp.filePath(name)).contains("first-file-marker")) << name.toStdString();
        EXPECT_LT(QFileInfo(tmp.filePath(name)).size(), 2'000'000);
    }
}

TEST(LogSinks, OversizedRecordLandsWholeInFreshFile)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("small.log");
    auto sink = std::make_shared<shared::FileLogSink>(path, shared::LogLineFormat{false, false}, 100, 5);
    auto log = logger_on(sink);
    log->info(std::string(300, 'a'));
    EXPECT_FALSE(QFileInfo::exists(path + ".1"));  // an empty file never rolls over
    // The first line takes 46 + 300 + 1 = 347 bytes, already over the limit of 100, so this record
    // starts a new file.
    log->info("next");
    EXPECT_TRUE(QFileInfo::exists(path + ".1"));
    EXPECT_GT(QFileInfo(path + ".1").size(), 300);
}

TEST(LogSinks, ReopenAfterFolderRemoval)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("logs/app.log");
    QDir().mkpath(tmp.filePath("logs"));
    auto sink = std::make_shared<shared::FileLogSink>(path, shared::LogLineFormat{}, 2'000'000, 5);
    auto log = logger_on(sink);
    log->info("before");
    ASSERT_TRUE(QDir(tmp.filePath("logs")).removeRecursively());
    // No sink is passed in, so the call must find the open ones by itself. On Unix a deleted file
    // that is still open goes on taking writes nobody can read; reopening recreates the folder and
    // the file.
    shared::reopen_all_log_files();
    log->info("after");
    const QByteArray text = read_text_file(path);
    EXPECT_TRUE(text.contains("after"));
    EXPECT_FALSE(text.contains("before"));
}

}  // namespace
