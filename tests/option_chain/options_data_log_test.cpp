/*
 * Exercises the options data log against real files in a temporary folder: its level, its file,
 * its rotation and its fallback to standard error. The fixture points the data folder at the
 * temporary one and resets the logging state around each test, because set-up takes effect once
 * and later calls reuse it. Tests that change the environment must therefore do so before they ask
 * for a logger, or reset again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <spdlog/sinks/sink.h>

#include "option_chain/options_data_log.h"
#include "shared/app_logging.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

using namespace option_chain;

namespace {

class OptionsDataLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal check, so that no test goes on without a folder of its own.
        ASSERT_TRUE(dir_.isValid());
        env_.set("VANTRELAPP_DATA_DIR", dir_.path());
        env_.unset("VANTRELAPP_PORTABLE_DATA");
        env_.unset(OPTIONS_DATA_LOG_LEVEL_ENV);
        detail::reset_options_data_logging_for_tests();
    }
    // This runs before the members are destroyed, so logging is reset while the temporary folder
    // still exists.
    void TearDown() override { detail::reset_options_data_logging_for_tests(); }

    QString log_path() const { return dir_.path() + "/logs/options_data.log"; }

    QTemporaryDir dir_;
    ScopedEnv env_;
};

}  // namespace

TEST_F(OptionsDataLogTest, LevelFromTheEnvironment)
{
    struct Case {
        const char* value;
        spdlog::level::level_enum level;
    };
    // Surrounding spaces and letter case do not matter, while a number or an unknown word falls
    // back to info.
    const Case cases[] = {{" debug ", spdlog::level::debug}, {"15", spdlog::level::info},
                          {"verbose", spdlog::level::info},  {"", spdlog::level::info},
                          {"WARN", spdlog::level::warn},     {"critical", spdlog::level::critical}};
    for (const Case& c : cases) {
        env_.set(OPTIONS_DATA_LOG_LEVEL_ENV, c.value);
        // Without this reset the logger from the previous row would keep its level.
        detail::reset_options_data_logging_for_tests();
        const auto logger = options_data_logger("analyzer.options_data");
        EXPECT_EQ(logger->level(), c.level) << c.value;
        ASSERT_EQ(logger->sinks().size(), 1u);
        EXPECT_EQ(logger->sinks().front()->level(), c.level) << c.value;
    }
}

TEST_F(OptionsDataLogTest, NotsetFollowsTheProgramThresholdWhileTheSinkPassesEverything)
{
    env_.set(OPTIONS_DATA_LOG_LEVEL_ENV, "notset");
    const auto logger = options_data_logger("analyzer.options_data");
    // The logger itself still filters at info here; the sink sets no limit of its own.
    EXPECT_EQ(logger->level(), spdlog::level::info);
    ASSERT_EQ(logger->sinks().size(), 1u);
    EXPECT_EQ(logger->sinks().front()->level(), spdlog::level::trace);
}

TEST_F(OptionsDataLogTest, OwnFileApartFromTheSharedLog)
{
    const QString path = setup_options_data_logging();
    EXPECT_EQ(QFileInfo(path).absoluteFilePath(), QFileInfo(log_path()).absoluteFilePath());
    const auto a = options_data_logger("analyzer.options_data");
    const auto b = options_data_logger("analyzer.options_data");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->sinks().size(), 1u);
    EXPECT_EQ(options_data_logger("")->name(), "options_data");
    EXPECT_EQ(options_data_logger(), options_data_logger(""));

    a->info("chain line {}", 1);
    a->debug("hidden below INFO");
    // This line goes through the shared logger and must not turn up in the options data file.
    shared::get_logger("kestrava.other")->warn("shared line");
    shared::detail::reset_logging_for_tests();
    // The pattern is anchored at both ends, so it fixes the whole content of the file and not just
    // one line in it.
    const QString text = QString::fromUtf8(read_text_file(log_path()));
    EXPECT_TRUE(text.contains(
        QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d INFO \[analyzer\.options_data\] chain line 1\n$)")))
        << text.toStdString();
    EXPECT_FALSE(text.contains("hidden"));
    EXPECT_FALSE(text.contains("shared line"));

    // A level given after set-up changes nothing.
    EXPECT_EQ(setup_options_data_logging(spdlog::level::debug), path);
    EXPECT_EQ(a->level(), spdlog::level::info);
}

TEST_F(OptionsDataLogTest, RotatesAtTwoMillionBytesKeepingFiveBackups)
{
    const auto log = options_data_logger("analyzer.options_data");
    // Six lines of 300,000 bytes make 1.8 MB and a seventh would pass 2 MB, so a file takes six.
    // Fifty lines fill more than the six files kept, which forces the oldest ones to be dropped.
    const std::string chunk(300'000, 'x');
    for (int i = 0; i < 50; ++i) {
        log->info("{}", chunk);
    }
    QDir logs(dir_.path() + "/logs");
    // The wildcard would also pick up a sixth backup, so the comparison fails if one too many is
    // kept.
    QStringList files = logs.entryList({"options_data.log*"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"options_data.log", "options_data.log.1", "options_data.log.2", "options_data.log.3",
                                  "options_data.log.4", "options_data.log.5"}));
    for (const QString& name : files) {
        EXPECT_LT(QFileInfo(logs.filePath(name)).size(), 2'000'000) << name.toStdString();
    }
}

TEST_F(OptionsDataLogTest, UnwritableFolderWarnsOnceAndFallsBackToStandardError)
{
    // A file where the logs folder should be: the folder cannot be made, nor the file opened.
    write_text_file(dir_.path() + "/logs", "not a folder");
    // Capture has to start before set-up, because the warning about the folder is written during
    // that call.
    testing::internal::CaptureStderr();
    const QString path = setup_options_data_logging();
    options_data_logger("analyzer.options_data")->warn("to stderr");
    const std::string err = testing::internal::GetCapturedStderr();
    // The intended path is returned even though the file could not be opened, so the result does
    // not tell whether the log works.
    EXPECT_EQ(QFileInfo(path).absoluteFilePath(), QFileInfo(log_path()).absoluteFilePath());
    const QString text = QString::fromStdString(err);
    // Set-up and the logger lookup both ran, yet the warning appears once.
    EXPECT_EQ(text.count("[options_data_log] "), 1) << err;
    EXPECT_TRUE(text.startsWith("[options_data_log] Failed to create log directory (")) << err;
    EXPECT_TRUE(text.contains("WARNING [analyzer.options_data] to stderr")) << err;
}
