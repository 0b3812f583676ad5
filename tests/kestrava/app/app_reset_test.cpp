/*
 * Runs the app reset against a real data folder and compares its report with what is left on disk.
 * The reset removes the entries the program wrote, lists foreign ones as kept, then creates a
 * marker, an empty journal and default settings; what it cannot remove or write becomes a warning.
 * The tests share one data folder for the whole process, so the fixture empties it before each
 * test and puts back the current folder and the lock wait afterwards.
 */
#include "shared/app_logging.h"
#include "base/json_io.h"
#include "shared/release_features.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/app/app_reset.h"
#include "kestrava/app/ui_settings.h"
#include "kestrava/journal/journal_write_lock.h"
#include "support/outside_lock.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

namespace {

class AppResetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The settings component fixes its file once per process, in the process's data folder
        // (set by the test entry point); the reset is therefore exercised in that folder.
        data = qEnvironmentVariable("KESTRAVA_DATA_DIR");
        // Must stop here on an empty value: QDir("") means the current folder, and the recursive
        // removal below would delete that.
        ASSERT_FALSE(data.isEmpty());
        env.set("VANTRELAPP_DATA_DIR", data);
        env.unset("KESTRAVA_PORTABLE_DATA");
        env.unset("VANTRELAPP_PORTABLE_DATA");
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        kestrava::detail::reset_ui_settings_path_for_tests();  // each case has its own data folder
        previous_cwd = QDir::currentPath();
        // The reset can look for an old journal in the current folder, so each test starts in an
        // empty one.
        QDir::setCurrent(tmp.path());
    }
    void TearDown() override
    {
        // Leave tmp before its destructor deletes it; the members are destroyed after this method.
        QDir::setCurrent(previous_cwd);
        // The wait is static and would carry over to later tests; one test shortens it to 300 ms.
        kestrava::JournalWriteLock::set_wait(std::chrono::milliseconds(5000));
    }

    QString in_data(const QString& name) const { return data + "/" + name; }

    QTemporaryDir tmp;
    ScopedEnv env;
    QString data;
    QString previous_cwd;
};

TEST_F(AppResetTest, EmptyFolderGivesThreeCreatedItems)
{
    const kestrava::AppResetReport report = kestrava::reset_app_data();
    EXPECT_TRUE(report.removed.isEmpty());
    EXPECT_TRUE(report.warnings.isEmpty());
    // The order counts too: marker, journal, settings. The first two are full paths, the settings
    // entry is a bare file name.
    EXPECT_EQ(report.created,
              QStringList({in_data(".legacy_migration_disabled"), in_data("trade_journal.json"), "ui_settings.json"}));
    // A summary without warnings ends at the created count; there is no "Warnings: 0" line.
    EXPECT_EQ(report.summary(), "Kestrava reset complete.\nRemoved: 0 item(s)\nCreated: 3 item(s)");

    const auto journal = base::read_json_file(in_data("trade_journal.json"));
    ASSERT_TRUE(journal.ok()) << journal.error().toStdString();
    EXPECT_EQ((*journal)["version"], 1);
    EXPECT_TRUE((*journal)["trades"].is_array() && (*journal)["trades"].empty());
    const auto settings = base::read_json_file(in_data("ui_settings.json"));
    ASSERT_TRUE(settings.ok()) << settings.error().toStdString();
    EXPECT_EQ((*settings)["ui"]["theme"], "dark_graphite");
    EXPECT_EQ((*settings)["ui"]["scale"], 1.0);
}

TEST_F(AppResetTest, RemovesOnlyTheProgramsEntries)
{
    write_text_file(in_data("trade_journal.json"), "{\"trades\": [1]}");
    write_text_file(in_data("dual_path_trax.json"), "{}");
    write_text_file(in_data("exports/kestrava_trades.csv"), "a,b");
    write_text_file(in_data("backups/trade_journal_backup_20250101_000000.json"), "{}");
    write_text_file(in_data("updates/kestrava_linux_0101058.tar.gz"), "x");
    write_text_file(in_data("updates/kestrava_linux_0101058.tar.gz.sig.json"), "{}");
    write_text_file(in_data(".legacy_migration_disabled"), "old");
    write_text_file(in_data("pending_update.json"), "{}");
    // The user's own files in a folder they chose for the data.
    write_text_file(in_data("tax_return_2024.pdf"), "mine");
    write_text_file(in_data("photos/cat.jpg"), "mine too");
    write_text_file(in_data(".bashrc"), "hidden and mine");

    const kestrava::AppResetReport report = kestrava::reset_app_data();
    // Entries, not files: the four files at the top level count one each, and exports, backups and
    // updates one each although updates holds two files.
    EXPECT_EQ(report.removed.size(), 7);
    EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join("; ").toStdString();
    EXPECT_EQ(report.kept.size(), 3);
    // A folder with a name the program does not use is kept as one entry, without listing the file
    // inside.
    EXPECT_TRUE(report.kept.contains(in_data("photos")));
    EXPECT_EQ(read_text_file(in_data("tax_return_2024.pdf")), QByteArray("mine"));
    EXPECT_EQ(read_text_file(in_data("photos/cat.jpg")), QByteArray("mine too"));
    EXPECT_EQ(read_text_file(in_data(".bashrc")), QByteArray("hidden and mine"));
    EXPECT_FALSE(QFileInfo::exists(in_data("exports")));
    EXPECT_FALSE(QFileInfo::exists(in_data("updates")));
    EXPECT_FALSE(QFileInfo::exists(in_data("dual_path_trax.json")));
    // The old marker was removed and a new one written, so this path counts in both totals.
    EXPECT_EQ(read_text_file(in_data(".legacy_migration_disabled")),
              QByteArray("Legacy user-data migration disabled by app reset.\n"));
    EXPECT_FALSE(read_text_file(in_data("trade_journal.json")).contains("[1]"));
    EXPECT_EQ(report.summary(), "Kestrava reset complete.\nRemoved: 7 item(s)\nCreated: 3 item(s)");
}

TEST_F(AppResetTest, ResetInAUserFolderRemovesOnlyTheFilesTheProgramWrote)
{
    // KESTRAVA_DATA_DIR may name a folder the user also keeps other things in, under the same
    // folder names the program uses.
    write_text_file(in_data("backups/trade_journal_backup_20250101_000000.json"), "{}");
    write_text_file(in_data("backups/trade_journal_backup_20250101_000000_2.json"), "{}");
    write_text_file(in_data("backups/photos-2024.tar"), "photos");
    write_text_file(in_data("logs/vantrel_app.log"), "ours");
    // The program's files are recognised by name, not by folder: a log with a number suffix goes,
    // server.log beside it stays.
    write_text_file(in_data("logs/vantrel_app.log.3"), "ours");
    write_text_file(in_data("logs/server.log"), "the user's server");
    write_text_file(in_data("updates/kestrava_win_0101058.exe"), "ours");
    write_text_file(in_data("updates/firmware.bin"), "firmware");
    write_text_file(in_data("exports/kestrava_backup.json"), "{}");
    write_text_file(in_data("exports/kestrava_audit.csv"), "a");

    const kestrava::AppResetReport report = kestrava::reset_app_data();
    EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join("; ").toStdString();
    EXPECT_EQ(read_text_file(in_data("backups/photos-2024.tar")), QByteArray("photos"));
    EXPECT_EQ(read_text_file(in_data("logs/server.log")), QByteArray("the user's server"));
    EXPECT_EQ(read_text_file(in_data("updates/firmware.bin")), QByteArray("firmware"));
    for (const char* ours :
         {"backups/trade_journal_backup_20250101_000000.json", "backups/trade_journal_backup_20250101_000000_2.json",
          "logs/vantrel_app.log.3", "updates/kestrava_win_0101058.exe"}) {
        EXPECT_FALSE(QFileInfo::exists(in_data(ours))) << ours;
    }
    EXPECT_FALSE(QFileInfo::exists(in_data("exports")));  // nothing else was in it
    EXPECT_TRUE(report.removed.contains(in_data("exports")));
    // A folder that still holds a foreign file stays, so it is not reported as removed; kept names
    // the file itself by its full path.
    EXPECT_FALSE(report.removed.contains(in_data("backups")));
    EXPECT_TRUE(report.kept.contains(in_data("backups/photos-2024.tar")));
}

// The lock files the journal's and the scenario file's writers take are the program's files too.
TEST_F(AppResetTest, TheDataFilesGoWithTheirLockFiles)
{
    write_text_file(in_data("trade_journal.json"), "{\"trades\": [1]}");
    write_text_file(in_data("trade_journal.json.lock"), "");
    write_text_file(in_data("dual_path_trax.json.lock"), "");  // its data file already gone

    const kestrava::AppResetReport report = kestrava::reset_app_data();
    EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join("; ").toStdString();
    // Each lock file is an entry of its own, listed after its data file, and one without a data
    // file is still found.
    EXPECT_EQ(report.removed, QStringList({in_data("trade_journal.json"), in_data("trade_journal.json.lock"),
                                           in_data("dual_path_trax.json.lock")}));
    EXPECT_TRUE(report.kept.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(in_data("dual_path_trax.json.lock")));
    EXPECT_FALSE(read_text_file(in_data("trade_journal.json")).contains("[1]"));  // the new, empty journal
}

// A reset while another copy of the program keeps saving the journal past the wait: the journal
// stays, with a warning that says why; what nobody is saving goes.
TEST_F(AppResetTest, AJournalAnotherCopyKeepsSavingStays)
{
    write_text_file(in_data("trade_journal.json"), "{\"trades\": [1]}");
    write_text_file(in_data("dual_path_trax.json"), "{}");
    kestrava::JournalWriteLock::set_wait(std::chrono::milliseconds(300));
    {
        const test_support::OutsideLock held(in_data("trade_journal.json"));
        // Without the lock held the reset would remove the journal and the checks below would test
        // nothing.
        ASSERT_TRUE(held.locked());
        const kestrava::AppResetReport report = kestrava::reset_app_data();
        ASSERT_EQ(report.warnings.size(), 1) << report.warnings.join("; ").toStdString();
        EXPECT_TRUE(report.warnings[0].startsWith("Failed to remove " + in_data("trade_journal.json") +
                                                  ": It is being saved by another copy of Kestrava."))
            << report.warnings[0].toStdString();
        // The list is exact, so neither the journal nor its lock file was removed while the lock
        // was held.
        EXPECT_EQ(report.removed, QStringList({in_data("dual_path_trax.json")}));
    }
    // Byte for byte the old content: the reset did not write an empty journal over the one it had
    // to leave.
    EXPECT_EQ(read_text_file(in_data("trade_journal.json")), QByteArray("{\"trades\": [1]}"));
    EXPECT_TRUE(QFileInfo::exists(in_data("trade_journal.json.lock")));
    EXPECT_FALSE(QFileInfo::exists(in_data("dual_path_trax.json")));
}

TEST_F(AppResetTest, LinkToFolderIsNotFollowedAndCountsAsWarning)
{
    write_text_file(tmp.filePath("elsewhere/keep.txt"), "keep");
    // The link has a name the program uses, so the reset tries to remove it; following it would
    // delete keep.txt outside the data folder.
    ASSERT_TRUE(QFile::link(tmp.filePath("elsewhere"), in_data("exports")));
    write_text_file(in_data("dual_path_trax.json"), "{}");

    const kestrava::AppResetReport report = kestrava::reset_app_data();
    EXPECT_EQ(report.removed, QStringList({in_data("dual_path_trax.json")}));
    ASSERT_EQ(report.warnings.size(), 1);
    EXPECT_TRUE(report.warnings[0].startsWith("Failed to remove " + in_data("exports") + ": "));
    EXPECT_EQ(read_text_file(tmp.filePath("elsewhere/keep.txt")), QByteArray("keep"));
    EXPECT_EQ(report.summary(), "Kestrava reset complete.\nRemoved: 1 item(s)\nCreated: 3 item(s)\nWarnings: 1");
}

TEST_F(AppResetTest, FailedMarkerWriteIsAWarning)
{
    QDir().mkpath(tmp.filePath("marker_target"));
    // A link to a folder is not removed, and opening it for writing fails because it leads to a
    // folder. That makes the marker write fail without changing permissions.
    ASSERT_TRUE(QFile::link(tmp.filePath("marker_target"), in_data(".legacy_migration_disabled")));
    const kestrava::AppResetReport report = kestrava::reset_app_data();
    EXPECT_FALSE(report.created.contains(in_data(".legacy_migration_disabled")));
    EXPECT_TRUE(report.warnings.contains("Failed to write reset marker: " + in_data(".legacy_migration_disabled")));
    // The journal and the settings are still created: three items less the marker.
    EXPECT_EQ(report.created.size(), 2);
}

TEST_F(AppResetTest, LegacyJournalIsNotCopiedForwardAfterReset)
{
    // Development layout: the current folder is the program folder with an old journal in it.
    shared::set_frozen_build_override(false);
    QDir().mkpath(tmp.filePath("kestrava"));
    // The current folder is tmp here, so this is where a development build would look for a
    // journal to copy forward.
    write_text_file(tmp.filePath("trade_journal.json"), "{\"trades\": [\"legacy\"]}");
    const kestrava::AppResetReport report = kestrava::reset_app_data();
    shared::set_frozen_build_override(std::nullopt);
    EXPECT_TRUE(report.warnings.isEmpty());
    EXPECT_FALSE(read_text_file(in_data("trade_journal.json")).contains("legacy"));
}

TEST_F(AppResetTest, LogsKeepWorkingInTheRecreatedFolder)
{
    // An earlier test may have opened the log in another folder; the logger made next must open it
    // in this one.
    shared::detail::reset_logging_for_tests();
    kestrava::detail::reset_app_logging_for_tests();
    auto log = kestrava::get_logger("kestrava.main_window");
    log->info("before reset");
    const kestrava::AppResetReport report = kestrava::reset_app_data();
    EXPECT_TRUE(report.removed.contains(in_data("logs")));
    // The same logger object as before: its file was removed under it, and it must write to a new
    // one instead of the deleted file.
    log->info("after reset");
    const QByteArray text = read_text_file(in_data("logs/vantrel_app.log"));
    EXPECT_TRUE(text.contains("after reset"));
    EXPECT_FALSE(text.contains("before reset"));
    // SetUp does not reset logging, so the open log is let go here, before the next test empties
    // the folder.
    shared::detail::reset_logging_for_tests();
    kestrava::detail::reset_app_logging_for_tests();
}

}  // namespace
