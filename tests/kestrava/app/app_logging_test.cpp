/*
 * Checks how an exception nobody handled is reported, once through a direct call and once through
 * a real std::terminate. Installing a hook ties a logger to the report; the report runs the hooks,
 * which write to the log file, and prints the exception to stderr. Each test logs into its own
 * temporary folder, so the logging state is reset before and after it.
 */
#include "shared/app_logging.h"
#include "kestrava/app/app_logging.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class ExceptionHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        env.set("KESTRAVA_DATA_DIR", tmp.path());
        env.set("VANTRELAPP_DATA_DIR", tmp.path());
        // Reset after the variables point at tmp, so that loggers made from here on open their
        // file there.
        shared::detail::reset_logging_for_tests();
        kestrava::detail::reset_app_logging_for_tests();
    }
    void TearDown() override
    {
        shared::detail::reset_logging_for_tests();
        kestrava::detail::reset_app_logging_for_tests();
    }
    QString log_text() const { return QString::fromUtf8(read_text_file(tmp.filePath("logs/vantrel_app.log"))); }

    QTemporaryDir tmp;
    ScopedEnv env;
};

TEST_F(ExceptionHookTest, EachInstalledHookLogsOnceThenTheReportGoesToStderr)
{
    auto log = kestrava::get_logger("kestrava.main");
    kestrava::install_unhandled_exception_log(log);
    kestrava::install_unhandled_exception_log(log);
    testing::internal::CaptureStderr();
    try {
        throw std::runtime_error("escaped password=hunter2");
    } catch (...) {
        kestrava::report_unhandled_exception(std::current_exception());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // Two hooks give two log entries, with the password value redacted, but stderr gets the text
    // once and unchanged.
    EXPECT_EQ(err, "std::runtime_error: escaped password=hunter2\n");
    const QString text = log_text();
    EXPECT_EQ(
        text.count("ERROR [kestrava.main] Unhandled exception\nstd::runtime_error: escaped password=\"[REDACTED]\""), 2)
        << text.toStdString();
}

// The throw is meant to end the process through std::terminate.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wterminate"
void throw_through_noexcept(bool really) noexcept
{
    if (really) {
        throw std::logic_error("nobody caught this");
    }
}
#pragma GCC diagnostic pop

TEST_F(ExceptionHookTest, UncaughtExceptionIsLoggedAndEndsWithCodeOne)
{
    // Forked child: it shares this fixture's data folder and logs there before it ends.
    GTEST_FLAG_SET(death_test_style, "fast");
    // noexcept turns the throw into std::terminate; without it the death test would catch the
    // exception itself. Only a normal exit with status 1 matches, an abort signal does not.
    EXPECT_EXIT(
        {
            kestrava::install_unhandled_exception_log(kestrava::get_logger("kestrava.main"));
            throw_through_noexcept(true);
        },
        ::testing::ExitedWithCode(1), "std::logic_error: nobody caught this");
    EXPECT_TRUE(log_text().contains("ERROR [kestrava.main] Unhandled exception\nstd::logic_error: nobody caught this"))
        << log_text().toStdString();
}

}  // namespace
