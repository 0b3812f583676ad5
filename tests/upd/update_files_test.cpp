#include "upd/update_files.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/temp_tree.h"
#include "support/update_test_env.h"
#include "upd/update_trust.h"

namespace {

class UpdateFiles : public ::testing::Test {
protected:
    // A signed package staged in the update cache folder.
    QString stage_package(const QString& name = QStringLiteral("kestrava_linux_0101030.tar.gz"),
                          const QString& version = QStringLiteral("1.1.30"))
    {
        const QString path = QDir(upd::update_cache_dir()).filePath(name);
        write_file_checked(path, QByteArray("package bytes"));
        test_support::write_envelope(path, env.key.envelope(test_support::package_payload(path, name, version)));
        return path;
    }

    test_support::UpdateTestEnv env;
};

}  // namespace

TEST_F(UpdateFiles, PathsLiveInTheDataFolder)
{
    EXPECT_EQ(upd::status_file_path(), env.data_file(".vt_update_status.txt"));
    EXPECT_EQ(upd::pending_update_path(), env.data_file("pending_update.json"));
    EXPECT_EQ(upd::runner_log_path(), env.data_file("desktop_update_runner.log"));
    EXPECT_EQ(upd::installer_log_path("/opt/k"), "/opt/k/desktop_installer.log");
    EXPECT_EQ(upd::status_file_path("/opt/k"), "/opt/k/.vt_update_status.txt");
    EXPECT_TRUE(QFileInfo(upd::update_cache_dir()).isDir());
}

TEST_F(UpdateFiles, PendingRecordRoundTripInItsByteForm)
{
    const QString package = stage_package();
    const upd::PendingWriteResult written =
        upd::write_pending_update(package, " https://u.test/updates/kestrava_linux_0101030.tar.gz ");
    ASSERT_TRUE(written.ok) << written.message.toStdString();
    EXPECT_EQ(written.record.target_version, "1.1.30");
    EXPECT_EQ(written.record.package_prefix, "kestrava");

    const QByteArray bytes = read_text_file(upd::pending_update_path());
    const QString expected =
        QStringLiteral("{\n  \"created_at_epoch\": \"%1\",\n  \"package_path\": \"%2\",\n"
                       "  \"package_prefix\": \"kestrava\",\n"
                       "  \"package_url\": \"https://u.test/updates/kestrava_linux_0101030.tar.gz\",\n"
                       "  \"smoke_test\": false,\n  \"target_version\": \"1.1.30\"\n}")
            .arg(written.record.created_at_epoch, QFileInfo(package).canonicalFilePath());
    EXPECT_EQ(QString::fromUtf8(bytes), expected);
    EXPECT_TRUE(written.record.created_at_epoch.contains(QRegularExpression("^\\d+\\.\\d{6}$")));

    const upd::PendingUpdate read = upd::read_pending_update();
    EXPECT_TRUE(read.present);
    EXPECT_EQ(read.package_path, QFileInfo(package).canonicalFilePath());
    EXPECT_EQ(read.target_version, "1.1.30");
    EXPECT_FALSE(read.smoke_test);
}

TEST_F(UpdateFiles, RefusedPackageLeavesTheEarlierRecord)
{
    const QString good = stage_package();
    ASSERT_TRUE(upd::write_pending_update(good, "").ok);
    const QByteArray before = read_text_file(upd::pending_update_path());

    const QString unsigned_package = QDir(upd::update_cache_dir()).filePath("kestrava_linux_0101040.tar.gz");
    write_file_checked(unsigned_package, "no envelope");
    const upd::PendingWriteResult refused = upd::write_pending_update(unsigned_package, "");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "Update signature or integrity verification failed. Contact support.");
    EXPECT_EQ(read_text_file(upd::pending_update_path()), before);
}

TEST_F(UpdateFiles, UnwritableRecordIsAFailure)
{
    const QString package = stage_package();
    // A folder where the record file should be: the atomic write cannot replace it.
    QDir().mkpath(upd::pending_update_path());
    const upd::PendingWriteResult result = upd::write_pending_update(package, "");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message.isEmpty());
}

TEST_F(UpdateFiles, UnreadableRecordsReadAsNone)
{
    for (const char* text : {"[1, 2]", "null", "{broken", ""}) {
        SCOPED_TRACE(text);
        write_file_checked(upd::pending_update_path(), QByteArray(text));
        EXPECT_FALSE(upd::read_pending_update().present);
        upd::clear_pending_update(true);
        EXPECT_FALSE(QFileInfo::exists(upd::pending_update_path()));
    }
}

TEST_F(UpdateFiles, ClearingRemovesOnlyOurOwnCachedPackage)
{
    QTemporaryDir outside;
    const QString victim = QDir(outside.path()).filePath("kestrava_linux_0101030.tar.gz");
    write_file_checked(victim, "not ours to delete");
    const QString link = QDir(upd::update_cache_dir()).filePath("kestrava_linux_0101031.tar.gz");
    ASSERT_TRUE(QFile::link(victim, link));
    const QString foreign = QDir(upd::update_cache_dir()).filePath("notes.txt");
    write_file_checked(foreign, "x");

    for (const QString& path : {victim, link, foreign, upd::update_cache_dir() + "/../pending_update.json"}) {
        SCOPED_TRACE(path.toStdString());
        Json record = Json::object();
        record["package_path"] = path.toStdString();
        write_file_checked(upd::pending_update_path(), QByteArray::fromStdString(record.dump()));
        upd::clear_pending_update(true);
        EXPECT_FALSE(QFileInfo::exists(upd::pending_update_path()));
    }
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(foreign));

    const QString ours = stage_package();
    ASSERT_TRUE(upd::write_pending_update(ours, "").ok);
    const upd::PendingUpdate cleared = upd::clear_pending_update(true);
    EXPECT_TRUE(cleared.present);
    EXPECT_FALSE(QFileInfo::exists(ours));
    EXPECT_FALSE(QFileInfo::exists(upd::metadata_path(ours)));  // its envelope goes with it
}

TEST_F(UpdateFiles, StatusRoundTripAndLineBreaksInValues)
{
    ASSERT_TRUE(upd::write_update_status("  running ", "Applying update...", "line one\nline two", 1700000000.25));
    EXPECT_EQ(read_text_file(upd::status_file_path()),
              QByteArray("running\nApplying update...\nline one line two\n1700000000.250000"));
    const upd::UpdateStatus status = upd::read_update_status();
    EXPECT_TRUE(status.present);
    EXPECT_EQ(status.status, "running");
    EXPECT_EQ(status.detail, "line one line two");
    EXPECT_EQ(status.updated_at_epoch, "1700000000.250000");
}

TEST_F(UpdateFiles, StatusReaderForms)
{
    const QString path = upd::status_file_path();
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* status;
        const char* detail;
        const char* stamp;  // nullptr: the file's modification time
    };
    const Case cases[] = {
        {"runner CR LF with BOM",
         QByteArray("\xEF\xBB\xBFsuccess\r\nUpdate applied successfully.\r\n\r\n1700000000\r\n"), "success", "",
         "1700000000.000000"},
        {"script LF", QByteArray("failed\nUpdate failed.\nCommand failed (exit 1): x\n1700000001\n"), "failed",
         "Command failed (exit 1): x", "1700000001.000000"},
        {"only a status", QByteArray("pending"), "pending", "", nullptr},
        {"bad stamp", QByteArray("running\nm\nd\nsoon"), "running", "d", nullptr},
        {"zero stamp", QByteArray("running\nm\nd\n0"), "running", "d", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file_checked(path, c.bytes);
        const upd::UpdateStatus s = upd::read_update_status();
        EXPECT_TRUE(s.present);
        EXPECT_EQ(s.status, QString::fromLatin1(c.status));
        EXPECT_EQ(s.detail, QString::fromLatin1(c.detail));
        if (c.stamp) {
            EXPECT_EQ(s.updated_at_epoch, QString::fromLatin1(c.stamp));
        } else {
            const double mtime = QFileInfo(path).lastModified().toMSecsSinceEpoch() / 1000.0;
            EXPECT_NEAR(s.updated_at_epoch.toDouble(), mtime, 0.001);
        }
    }
    write_file_checked(path, QByteArray("\n  \n\n1700000000"));
    EXPECT_FALSE(upd::read_update_status().present);
    QFile::remove(path);
    EXPECT_FALSE(upd::read_update_status().present);
    // The folder given must exist: nothing is created.
    EXPECT_FALSE(upd::write_update_status("pending", "m", "", std::nullopt, env.data_file("missing/dir")));
}

TEST_F(UpdateFiles, AgeAndStaleness)
{
    upd::UpdateStatus s;
    s.present = true;
    s.updated_at_epoch = "1000.000000";
    EXPECT_NEAR(*upd::update_status_age_seconds(s, 1042.7), 42.7, 1e-9);
    EXPECT_DOUBLE_EQ(*upd::update_status_age_seconds(s, 900.0), 0.0);
    EXPECT_TRUE(upd::is_update_status_stale(s, 300, 1300.0));  // exactly 300 s
    EXPECT_FALSE(upd::is_update_status_stale(s, 300, 1299.9));
    EXPECT_TRUE(upd::is_update_status_stale(s, 0, 1001.0));  // limit at least 1 s
    EXPECT_FALSE(upd::is_update_status_stale(s, 0.9, 1000.5));
    // A stamp more than a minute ahead of the clock cannot keep a status fresh.
    EXPECT_FALSE(upd::is_update_status_stale(s, 300, 950.0));
    EXPECT_TRUE(upd::is_update_status_stale(s, 300, 930.0));
    s.updated_at_epoch.clear();
    EXPECT_FALSE(upd::update_status_age_seconds(s, 1000.0).has_value());
    EXPECT_FALSE(upd::is_update_status_stale(s, 300, 1e12));
}

TEST_F(UpdateFiles, PopRemovesTheStatus)
{
    QTemporaryDir root;
    ASSERT_TRUE(upd::write_update_status("success", "Update applied successfully.", "", std::nullopt, root.path()));
    const upd::UpdateStatus popped = upd::pop_update_status(root.path());
    EXPECT_EQ(popped.status, "success");
    EXPECT_FALSE(QFileInfo::exists(upd::status_file_path(root.path())));
    EXPECT_FALSE(upd::pop_update_status(root.path()).present);
}
