#include "upd/update_cleanup.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>

#include "shared/release_features.h"
#include "support/temp_tree.h"

namespace {

void age(const QString& path, int seconds)
{
    std::error_code error;
    std::filesystem::last_write_time(
        path.toStdString(), std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds), error);
    ASSERT_FALSE(error) << path.toStdString();
}

}  // namespace

TEST(UpdateCleanup, StaleSweepTakesOnlyOldUpdaterItems)
{
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    write_file_checked(dir.filePath("VT_UPDATE_PKG_1.tmp"), "x");
    age(dir.filePath("VT_UPDATE_PKG_1.tmp"), 7 * 3600);
    write_file_checked(dir.filePath("vt_update_runner_a.ps1"), "x");
    age(dir.filePath("vt_update_runner_a.ps1"), 3600);
    write_file_checked(dir.filePath("vt_updater.log"), "x");
    age(dir.filePath("vt_updater.log"), 7 * 3600);
    write_file_checked(dir.filePath("backup-vt_update_1"), "x");
    age(dir.filePath("backup-vt_update_1"), 7 * 3600);
    write_file_checked(dir.filePath("vt_stage_update_old/inner.txt"), "x");
    age(dir.filePath("vt_stage_update_old"), 7 * 3600);

    const upd::StaleSweepResult r = upd::cleanup_stale_update_artifacts(upd::DEFAULT_STALE_SECONDS, tmp.path());
    EXPECT_EQ(r.removed_files, 1);
    EXPECT_EQ(r.removed_dirs, 1);
    EXPECT_EQ(r.failed, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("VT_UPDATE_PKG_1.tmp")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("vt_update_runner_a.ps1")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("vt_updater.log")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("backup-vt_update_1")));

    EXPECT_EQ(upd::cleanup_stale_update_artifacts(0, tmp.path()).removed_files, 1);  // the young runner too
    EXPECT_EQ(upd::cleanup_stale_update_artifacts(0, tmp.path() + "/missing").failed, 1);
}

TEST(UpdateCleanup, StaleSweepNeverFollowsALinkedFolder)
{
    QTemporaryDir tmp;
    QTemporaryDir elsewhere;
    write_file_checked(QDir(elsewhere.path()).filePath("precious.txt"), "keep");
    ASSERT_TRUE(QFile::link(elsewhere.path(), QDir(tmp.path()).filePath("vt_update_link")));
    upd::cleanup_stale_update_artifacts(0, tmp.path());
    EXPECT_TRUE(QFileInfo::exists(QDir(elsewhere.path()).filePath("precious.txt")));
}

TEST(UpdateCleanup, ArchiveSweepTakesOnlyOurOwnPackageFiles)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    const QStringList files = {"kestrava_win_0010158.exe", "kestrava_linux_0010157.tar.gz",
                               "KESTRAVA_mac_12.TGZ",      "kestrava_win_0010158.zip",
                               "kestrava_mac_12.exe",      "kestrava_win_.exe",
                               "vt_linux_0010157.tar.gz",  "other_win_1.exe",
                               "kestrava_linux_12.tar.bz2"};
    for (const QString& f : files) {
        write_file_checked(dir.filePath(f), "x");
    }
    dir.mkpath("kestrava_win_1.exe");
    write_file_checked(dir.filePath("sub/kestrava_win_0010158.exe"), "x");
    QTemporaryDir elsewhere;
    write_file_checked(QDir(elsewhere.path()).filePath("t.exe"), "keep");
    ASSERT_TRUE(QFile::link(QDir(elsewhere.path()).filePath("t.exe"), dir.filePath("kestrava_win_0010159.exe")));

    const upd::ArchiveSweepResult r = upd::cleanup_local_update_archives(root.path(), "Kestrava");
    EXPECT_EQ(r.removed, 3);
    EXPECT_EQ(r.failed, 0);
    for (const char* gone : {"kestrava_win_0010158.exe", "kestrava_linux_0010157.tar.gz", "KESTRAVA_mac_12.TGZ"}) {
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(gone))) << gone;
    }
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("vt_linux_0010157.tar.gz")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("other_win_1.exe")));
    EXPECT_TRUE(QFileInfo(dir.filePath("kestrava_win_1.exe")).isDir());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("sub/kestrava_win_0010158.exe")));
    EXPECT_TRUE(QFileInfo(dir.filePath("kestrava_win_0010159.exe")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(QDir(elsewhere.path()).filePath("t.exe")));

    EXPECT_EQ(upd::cleanup_local_update_archives(root.path() + "/missing").failed, 1);
}

TEST(UpdateCleanup, ArchiveSweepOfTheProgramFolderOnlyInThePackagedBuild)
{
    shared::set_frozen_build_override(false);
    const upd::ArchiveSweepResult r = upd::cleanup_local_update_archives();
    shared::set_frozen_build_override(std::nullopt);
    EXPECT_EQ(r.removed, 0);
    EXPECT_EQ(r.failed, 0);
}
