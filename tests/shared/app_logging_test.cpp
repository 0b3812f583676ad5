/*
 * Runs the shared and the application logging set-up against a throwaway data folder, then reads
 * back the log files and captured stderr to check routing, level filtering, redaction and
 * exception text. The fixture points the environment at a fresh temporary directory and resets
 * both logging modules around each test, because their state is process-wide. Which set-up runs
 * first matters: the tests cover both orders and expect a different set of outputs from each.
 */
#include "shared/app_logging.h"
#include "shared/log_root.h"
#include "shared/log_sinks.h"
#include "kestrava/app/app_logging.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Members are destroyed in reverse order after TearDown, so the logging state is reset first, then
// the environment is restored, and the temporary directory goes last.
class AppLoggingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test logs into a folder that
        // was never created.
        ASSERT_TRUE(tmp.isValid());
        data = tmp.filePath("data");
        env.set("KESTRAVA_DATA_DIR", data);
        env.set("VANTRELAPP_DATA_DIR", data);
        env.set("TMPDIR", tmp.path());
        // Unset rather than set empty, so a developer's own level or portable-data setting can't
        // change the results.
        env.unset("VANTRELAPP_LOG_LEVEL");
        env.unset("KESTRAVA_PORTABLE_DATA");
        env.unset("VANTRELAPP_PORTABLE_DATA");
        // Without these resets a test would inherit the sinks and level of the previous one, since
        // a repeated set-up keeps what the first one chose.
        shared::detail::reset_logging_for_tests();
        kestrava::detail::reset_app_logging_for_tests();
    }
    void TearDown() override
    {
        shared::detail::reset_logging_for_tests();
        kestrava::detail::reset_app_logging_for_tests();
    }

    // Reads the file afresh on each call. Tests call it straight after logging, so they rely on
    // records reaching the disk without an explicit flush.
    QString log_text() const { return QString::fromUtf8(read_text_file(data + "/logs/vantrel_app.log")); }

    int rotating_sinks() const
    {
        int count = 0;
        for (const auto& sink : shared::log_root::sinks()) {
            // The cast gives null for other sink types, so a stderr sink is skipped rather than
            // counted.
            auto* file = dynamic_cast<shared::FileLogSink*>(sink.get());
            count += (file != nullptr && file->rotating()) ? 1 : 0;
        }
        return count;
    }

    QTemporaryDir tmp;
    ScopedEnv env;
    QString data;
};

TEST_F(AppLoggingTest, EveryLoggerOfBothTwinsWritesOneRedactedFile)
{
    const QString path = shared::setup_logging();
    EXPECT_EQ(path, data + "/logs/vantrel_app.log");
    // Ten lookups across both modules; a sink added per lookup would show up in the counts below
    // and as duplicated lines in the file.
    for (int i = 0; i < 5; ++i) {
        shared::get_logger("common.underlying_ma_chart");
        kestrava::get_logger("kestrava.trade_store");
    }
    EXPECT_EQ(rotating_sinks(), 1);
    EXPECT_EQ(shared::log_root::sinks().size(), 1u);

    kestrava::get_logger("kestrava.trade_store")->error("Failed loading Kestrava journal: path={}", "/x/j.json");
    shared::get_logger("common.underlying_ma_chart")->info("Authorization: Basic dXNlcjpwYXNz");
    kestrava::get_logger("kestrava.trade_store")->debug("hidden at INFO");

    const QStringList lines = log_text().split('\n', Qt::SkipEmptyParts);
    // Fatal on mismatch because the next checks index both lines. Two records are expected from
    // three calls, as the debug one is below INFO.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("ERROR [kestrava.trade_store] Failed loading Kestrava journal: path=/x/j.json"));
    EXPECT_TRUE(lines[1].endsWith(R"(INFO [common.underlying_ma_chart] Authorization: "[REDACTED]")"));
    EXPECT_FALSE(log_text().contains("dXNlcjpwYXNz"));

    // The application set-up ran too: its file exists and stays empty.
    EXPECT_TRUE(QFileInfo::exists(data + "/logs/kestrava.log"));
    EXPECT_EQ(QFileInfo(data + "/logs/kestrava.log").size(), 0);

    // A later set-up with another level changes nothing.
    EXPECT_EQ(shared::setup_logging(spdlog::level::debug), path);
    EXPECT_EQ(shared::log_root::level(), spdlog::level::info);
}

TEST_F(AppLoggingTest, LevelSetting)
{
    // Surrounding spaces are ignored and upper case is accepted. Unknown names, numbers and an
    // empty value give the fallback passed to env_level, here info.
    const std::pair<const char*, spdlog::level::level_enum> cases[] = {
        {" debug ", spdlog::level::debug},  {"warn", spdlog::level::warn},    {"NOTSET", spdlog::level::trace},
        {"fatal", spdlog::level::critical}, {"verbose", spdlog::level::info}, {"10", spdlog::level::info},
        {"", spdlog::level::info},
    };
    for (const auto& [value, expected] : cases) {
        env.set("VANTRELAPP_LOG_LEVEL", value);
        EXPECT_EQ(shared::env_level(spdlog::level::info), expected) << value;
    }
    // Must come before setup_logging, because the level is fixed by the first set-up.
    env.set("VANTRELAPP_LOG_LEVEL", "warning");
    shared::setup_logging();
    shared::get_logger("upd.staged_updater")->info("not written");
    shared::get_logger("upd.staged_updater")->warn("written");
    EXPECT_FALSE(log_text().contains("not written"));
    // The level and logger name are part of the match because "written" alone also occurs in "not
    // written".
    EXPECT_TRUE(log_text().contains("WARNING [upd.staged_updater] written"));
}

TEST_F(AppLoggingTest, LogsEntryThatIsAFileGivesOneWarningAndStderr)
{
    // A plain file sits where the folder should go, so creating the directory fails and logging
    // has to fall back to stderr.
    write_text_file(data + "/logs", "not a folder");
    // Capture starts before the set-up because the warning is printed during it; position 0 below
    // means nothing may precede it.
    testing::internal::CaptureStderr();
    shared::setup_logging();
    shared::get_logger("kestrava.main_window")->info("to stderr password=hunter2");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("[app_log] Failed to create log directory ("), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;  // the warning and the record
    EXPECT_NE(err.find(R"(INFO [kestrava.main_window] to stderr password="[REDACTED]")"), std::string::npos) << err;
    EXPECT_EQ(err.find("hunter2"), std::string::npos);
}

TEST_F(AppLoggingTest, ApplicationSetupFirstAlsoRedactsItsFile)
{
    testing::internal::CaptureStderr();
    // With this call first, a record reaches three places: kestrava.log, the shared file and
    // stderr. Each is checked for the redacted form or for the absence of the secret.
    kestrava::configure_logging();
    shared::setup_logging();
    kestrava::get_logger("kestrava.main")->info("api_key=SECRET123");
    const std::string err = testing::internal::GetCapturedStderr();
    const QString app_file = QString::fromUtf8(read_text_file(data + "/logs/kestrava.log"));
    EXPECT_TRUE(
        QRegularExpression(R"(,\d{3} INFO \[kestrava.main\] api_key="\[REDACTED\]")").match(app_file).hasMatch())
        << app_file.toStdString();
    EXPECT_TRUE(log_text().contains(R"(INFO [kestrava.main] api_key="[REDACTED]")"));
    EXPECT_EQ(err.find("SECRET123"), std::string::npos);
    EXPECT_NE(err.find("[kestrava.main]"), std::string::npos);
}

TEST_F(AppLoggingTest, ExceptionReportFollowsTheMessage)
{
    shared::setup_logging();
    auto log = kestrava::get_logger("kestrava.dual_path_store");
    try {
        try {
            // The braces check that exception text is written as it is and not parsed as a format
            // string.
            throw std::invalid_argument("bad {braces}");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (...) {
        // No exception is passed in, so the call has to stay inside the handler, where the
        // exception is still the current one. The nested cause is printed before the outer error.
        kestrava::log_exception(log, "Failed saving scenarios");
    }
    const QString text = log_text();
    EXPECT_TRUE(text.contains("ERROR [kestrava.dual_path_store] Failed saving scenarios\n"
                              "std::invalid_argument: bad {braces}\n\n"
                              "The above exception was the direct cause of the following exception:\n\n"
                              "std::runtime_error: outer\n"))
        << text.toStdString();
}

TEST_F(AppLoggingTest, ReopenAfterLogsFolderRemoved)
{
    shared::setup_logging();
    // Fetched before the folder is removed and used again afterwards: a logger that callers
    // already hold must keep working across a reopen.
    auto log = shared::get_logger("common.options_data");
    log->info("before");
    ASSERT_TRUE(QDir(data + "/logs").removeRecursively());
    shared::reopen_log_files();
    log->info("after");
    EXPECT_TRUE(log_text().contains("after"));
}

}  // namespace
