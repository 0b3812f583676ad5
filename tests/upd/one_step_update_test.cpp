/*
 * Checks what the update steps accept, what they refuse and what they leave behind. Smoke staging
 * copies a local .exe into the update cache and sets a status, but records no pending update for
 * an unsigned one. The hand-over test then gives the launch functions nothing, a missing file, a
 * file outside the cache and an unsigned one inside it, and compares the messages.
 */
#include "upd/one_step_update.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/temp_tree.h"
#include "support/update_test_env.h"
#include "upd/pending_launch.h"
#include "upd/unix_staged_script.h"
#include "upd/update_files.h"

namespace {

class OneStep : public ::testing::Test {
protected:
    test_support::UpdateTestEnv env;
    QTemporaryDir src;
};

}  // namespace

TEST_F(OneStep, SmokeStagingTakesOnlyAnExistingExe)
{
    // A folder is refused like a missing file. The message shows its canonical path, so the
    // expected text is built the same way, in case the temp folder lies behind a symbolic link.
    EXPECT_EQ(upd::stage_local_update_smoke(src.path()).message,
              "Installer package not found:\n" + QFileInfo(src.path()).canonicalFilePath());
    const QString missing = QDir(src.path()).filePath("gone.exe");
    EXPECT_EQ(upd::stage_local_update_smoke(missing).message, "Installer package not found:\n" + missing);
    const QString msi = QDir(src.path()).filePath("setup.msi");
    write_file_checked(msi, "x");
    EXPECT_EQ(upd::stage_local_update_smoke(msi).message, "Windows smoke tests require a .exe installer:\nsetup.msi");

    // The upper-case suffix is accepted, and the staged copy keeps the name as it was.
    const QString exe = QDir(src.path()).filePath("setup.EXE");
    write_file_checked(exe, "installer");
    const upd::SmokeResult r = upd::stage_local_update_smoke(exe, "", "Kestrava");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Smoke-test installer staged. It will be offered next time Kestrava opens.");
    EXPECT_EQ(r.package_path, QDir(upd::update_cache_dir()).filePath("setup.EXE"));
    EXPECT_EQ(read_text_file(r.package_path), QByteArray("installer"));
    EXPECT_EQ(upd::read_update_status().status, "pending_next_launch");
    // An unsigned installer is never recorded: nothing will offer it.
    EXPECT_FALSE(upd::read_pending_update().present);
}

TEST_F(OneStep, HandOversRefuseWhatIsNotOurStagedPackage)
{
    EXPECT_EQ(upd::launch_pending_update_direct(true).message, "No pending update is staged.");
    EXPECT_EQ(upd::launch_staged_update(QDir(src.path()).filePath("none.tar.gz")).message,
              "Update package file not found.");

    const QString outside = QDir(src.path()).filePath("kestrava_linux_0101030.tar.gz");
    write_file_checked(outside, "not staged");
    // The record is written by hand to name an existing file outside the cache. The refusal must
    // set no status and must not delete that file, which the updater did not put there.
    Json record = Json::object();
    record["package_path"] = outside.toStdString();
    write_file_checked(upd::pending_update_path(), QByteArray::fromStdString(record.dump()));
    const upd::LaunchResult r = upd::launch_pending_update_direct(true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Update signature or integrity verification failed. Contact support.");
    EXPECT_FALSE(upd::read_update_status().present);
    EXPECT_TRUE(QFileInfo::exists(outside));

    // An unsigned package inside the cache is refused by the release-install check.
    const QString cached = QDir(upd::update_cache_dir()).filePath("kestrava_linux_0101030.tar.gz");
    write_file_checked(cached, "unsigned");
    EXPECT_EQ(upd::launch_unix_staged_script(cached, src.path(), 1, false, "kestrava").message,
              "Update signature or integrity verification failed. Contact support.");

    // The same unsigned file now gets the platform message instead of the signature one: away from
    // Windows, the platform decides first.
    EXPECT_EQ(upd::launch_windows_installer_direct(cached).message,
              "This update step is not supported on this platform.");
    EXPECT_EQ(upd::stage_update_from_url("").message, "No package URL provided.");
}
