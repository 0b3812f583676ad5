/*
 * Checks how start-up chooses the data folder from two pairs of environment variables and writes
 * the outcome back to them, and how a failing start-up step is reported. The fixture points home,
 * data and program folders into a temporary tree, so the expected paths do not depend on the
 * user's own profile. Choosing the folder changes the process environment, so each case first sets
 * up all four variables. The failure log has its own, simpler path rule, which works without the
 * folder having been chosen first.
 */
#include "shared/release_features.h"
#include "kestrava/app/app_bootstrap.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

// The K_ names hold the app's own variables and the V_ names the shared ones that start-up
// exchanges values with.
constexpr const char* K_DIR = "KESTRAVA_DATA_DIR";
constexpr const char* V_DIR = "VANTRELAPP_DATA_DIR";
constexpr const char* K_PORT = "KESTRAVA_PORTABLE_DATA";
constexpr const char* V_PORT = "VANTRELAPP_PORTABLE_DATA";

// Absent and empty must stay distinct, because start-up fills in an absent variable but may leave
// an empty one alone. qEnvironmentVariable alone would not show the difference, since a null and
// an empty QString compare equal.
std::optional<QString> env_value(const char* name)
{
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    return qEnvironmentVariable(name);
}

class BootstrapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works without its
        // temporary tree.
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(tmp.filePath("home"));
        env.set("HOME", tmp.filePath("home"));
        env.set("XDG_DATA_HOME", tmp.filePath("xdg"));
        for (const char* name : {K_DIR, V_DIR, K_PORT, V_PORT, "LOCALAPPDATA", "APPDATA"}) {
            env.unset(name);
        }
        // This override applies to the whole process, so TearDown has to clear it again for later
        // tests. With it set to false, the portable folder is expected beside the module file.
        shared::set_frozen_build_override(false);
        module = tmp.filePath("prog/kestrava/main.cpp");
        write_text_file(module, "x");
        // The temporary folder may be reached through a symbolic link, so the real path is taken
        // for comparison. It must come after the file is written, because canonicalFilePath
        // returns an empty string for a path that does not exist.
        program = QFileInfo(tmp.filePath("prog")).canonicalFilePath();
    }
    void TearDown() override { shared::set_frozen_build_override(std::nullopt); }

    QString default_root() const { return tmp.filePath("xdg") + "/Kestrava"; }

    QTemporaryDir tmp;
    ScopedEnv env;
    QString module;
    QString program;
};

// Each case: the four variables before (nullopt = absent), the expected data folder, and the
// four variables after.
struct ExchangeCase {
    const char* name;
    std::optional<QString> k_dir, v_dir, k_port, v_port;
    QString root;
    std::optional<QString> k_dir_after, v_dir_after, k_port_after, v_port_after;
};

TEST_F(BootstrapTest, EnvironmentExchange)
{
    const QString f1 = tmp.filePath("shared_folder");
    const QString f2 = tmp.filePath("app_folder");
    const QString portable_root = program + "/kestrava/data";
    const std::nullopt_t none = std::nullopt;
    // A non-blank app folder wins, then a non-blank shared one, trimmed for use. With neither, the
    // portable switch or the default decides. An absent folder variable receives the result, but a
    // shared one that is present is never rewritten, not even to trim it. A blank app folder is
    // replaced only when the shared one supplies a value. An absent switch copies the other one,
    // and a blank app switch takes the shared value.
    const ExchangeCase cases[] = {
        {"all absent", none, none, none, none, default_root(), default_root(), default_root(), none, none},
        {"shared folder only", none, f1, none, none, f1, f1, f1, none, none},
        {"shared folder, app blank", QString("  "), "  " + f1 + " ", none, none, f1, f1, "  " + f1 + " ", none, none},
        {"both differ", f2, f1, none, none, f2, f2, f1, none, none},
        {"app blank, shared absent", QString("  "), none, none, none, default_root(), QString("  "), default_root(),
         none, none},
        {"app empty, shared absent", QString(""), none, none, none, default_root(), QString(""), default_root(), none,
         none},
        {"app portable", none, none, QString("1"), none, portable_root, portable_root, portable_root, QString("1"),
         QString("1")},
        {"shared portable yes", none, none, none, QString("yes"), portable_root, portable_root, portable_root,
         QString("yes"), QString("yes")},
        {"app portable off", none, none, QString("0"), none, default_root(), default_root(), default_root(),
         QString("0"), QString("0")},
        {"shared portable present but empty", none, none, QString("1"), QString(""), portable_root, portable_root,
         portable_root, QString("1"), QString("")},
        {"app portable blank takes shared", none, none, QString(" "), QString("on"), portable_root, portable_root,
         portable_root, QString("on"), QString("on")},
    };
    for (const ExchangeCase& c : cases) {
        ScopedEnv local;
        const std::pair<const char*, const std::optional<QString>*> before[] = {
            {K_DIR, &c.k_dir}, {V_DIR, &c.v_dir}, {K_PORT, &c.k_port}, {V_PORT, &c.v_port}};
        for (const auto& [name, value] : before) {
            // All four variables are set or removed for each case, so nothing written by the
            // previous case's call can influence this one.
            if (value->has_value()) {
                local.set(name, **value);
            } else {
                local.unset(name);
            }
        }
        EXPECT_EQ(kestrava::bootstrap_runtime_paths(module), c.root) << c.name;
        // Apart from the call above, nothing in the test creates these folders, so this shows that
        // choosing a folder also makes it.
        EXPECT_TRUE(QFileInfo(c.root).isDir()) << c.name;
        EXPECT_EQ(env_value(K_DIR), c.k_dir_after) << c.name;
        EXPECT_EQ(env_value(V_DIR), c.v_dir_after) << c.name;
        EXPECT_EQ(env_value(K_PORT), c.k_port_after) << c.name;
        EXPECT_EQ(env_value(V_PORT), c.v_port_after) << c.name;
    }
}

TEST_F(BootstrapTest, FailureLogLocation)
{
    // The path can be asked for before any folder has been chosen, which matters when choosing the
    // folder is the step that failed.
    EXPECT_EQ(kestrava::bootstrap_log_path(), default_root() + "/logs/bootstrap_error.log");
    env.set(K_DIR, "   ");
    EXPECT_EQ(kestrava::bootstrap_log_path(), default_root() + "/logs/bootstrap_error.log");
    // Blanks around the value are trimmed and a leading tilde stands for HOME.
    env.set(K_DIR, " ~/journal ");
    EXPECT_EQ(kestrava::bootstrap_log_path(), tmp.filePath("home") + "/journal/logs/bootstrap_error.log");
    // The portable switch is not consulted.
    env.unset(K_DIR);
    env.set(K_PORT, "1");
    EXPECT_EQ(kestrava::bootstrap_log_path(), default_root() + "/logs/bootstrap_error.log");
}

TEST_F(BootstrapTest, FailureReportTextLogAndExitCode)
{
    env.set(K_DIR, tmp.filePath("data"));
    const QString log = tmp.filePath("data/logs/bootstrap_error.log");

    testing::internal::CaptureStderr();
    // The exception must not escape: it is turned into exit code 1, a message on stderr and a
    // block in the log.
    const int code = kestrava::run_covered_startup_step([] { throw std::runtime_error("disk is full"); });
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, "Kestrava failed during startup.\n\nstd::runtime_error: disk is full\n\n"
                   "Details were written to:\n" +
                       log.toStdString() + "\n");
    // Each block opens with an empty line, which separates it from the one before when the log
    // grows.
    EXPECT_EQ(read_text_file(log), QByteArray("\n=== bootstrap failure ===\nstd::runtime_error: disk is full\n"));

    // A second failure appends a second block.
    testing::internal::CaptureStderr();
    kestrava::run_covered_startup_step([] { throw std::logic_error("second"); });
    // The text is not needed, but the call ends the capture, and gtest allows only one stderr
    // capture at a time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_text_file(log), QByteArray("\n=== bootstrap failure ===\nstd::runtime_error: disk is full\n"
                                              "\n=== bootstrap failure ===\nstd::logic_error: second\n"));

    // A step that succeeds reports nothing.
    EXPECT_EQ(kestrava::run_covered_startup_step([] {}), 0);
    // The count is still two, so the successful step added nothing to the log.
    EXPECT_EQ(read_text_file(log).count("=== bootstrap failure ==="), 2);
}

TEST_F(BootstrapTest, UnwritableFailureLogStillNamesItsPath)
{
    // A plain file in place of the data folder makes creating the log folder fail even for root,
    // whom permission bits would not stop.
    write_text_file(tmp.filePath("blocked"), "a file where the folder should be");
    env.set(K_DIR, tmp.filePath("blocked"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(kestrava::run_covered_startup_step([] { throw std::runtime_error("x"); }), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // Only this part of the message is searched for, so other text around it does not matter.
    EXPECT_NE(
        err.find("Details were written to:\n" + tmp.filePath("blocked").toStdString() + "/logs/bootstrap_error.log\n"),
        std::string::npos)
        << err;
}

}  // namespace
