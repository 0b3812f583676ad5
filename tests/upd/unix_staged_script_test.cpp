/*
 * Runs the generated update script with a real bash on throwaway folders, and checks its exit
 * code, the program folder, the leftovers and the status file. The fixture sets up a program
 * folder, make_package() builds an archive in the update cache, and run() writes the script,
 * starts it and waits for it. The script itself waits for the old program to end, compares the
 * digest, inspects the archive, then installs and cleans up. Exit codes seen here are 0 for
 * success, 2 for an unknown archive type, 3 for a timeout, 4 for a digest mismatch and 5 for a
 * refused archive.
 */
#include "upd/unix_staged_script.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/temp_tree.h"
#include "support/update_test_env.h"
#include "upd/update_crypto.h"
#include "upd/update_files.h"
#include "upd/update_trust.h"

namespace {

// Runs a shell command line; fails the test when it does not succeed.
void sh(const QString& command)
{
    QProcess p;
    p.start("/bin/bash", {"-c", command});
    // A failed ASSERT leaves this helper alone, so the calling test is marked as failed but
    // carries on with whatever the command left.
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << command.toStdString() << ": " << p.readAllStandardError().toStdString();
}

// Everything but the package and the status file lives under root, which is removed with the
// fixture. Each test gets fresh folders, so leftovers of one script cannot pass for results of
// another.
class UnixScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_root = QDir(root.path()).filePath("app");
        QDir().mkpath(app_root);
        // Three files to tell apart afterwards: one that an update must leave alone, an old
        // package with the product's prefix that it should clear away, and a package with another
        // prefix that it must not touch.
        write_file_checked(QDir(app_root).filePath("keep.txt"), "kept");
        write_file_checked(QDir(app_root).filePath("kestrava_linux_0101000.tar.gz"), "old package");
        write_file_checked(QDir(app_root).filePath("vt_linux_0101000.tar.gz"), "other product");
        work = QDir(root.path()).filePath("work");
        QDir().mkpath(work);
        tmp = QDir(root.path()).filePath("tmp");
        QDir().mkpath(tmp);
    }

    // A package in the update cache built by `make` (a bash line run in the work folder).
    QString make_package(const QString& name, const QString& make)
    {
        const QString package = QDir(upd::update_cache_dir()).filePath(name);
        // The two-argument arg() fills both places in one pass, so a percent sign inside `make`,
        // such as %04g, is not taken for a place marker. PKG is replaced last, wherever it stands
        // in the line. The paths go in unquoted and so must hold no spaces.
        sh(QStringLiteral("cd %1 && %2").arg(work, make).replace("PKG", package));
        return package;
    }

    // Runs the script, which waits for `parent` (reaped here once it ends) first; returns its exit code.
    int run(const QString& package, QProcess* parent = nullptr, const QString& sha = {}, QString* script_out = nullptr)
    {
        upd::UnixScriptSettings s;
        // Without a parent, a pid expected to belong to no process is used, so that the script has
        // nothing to wait for.
        s.parent_pid = parent ? parent->processId() : 999999;
        s.package = package;
        s.app_root = app_root;
        s.status_file = upd::status_file_path();
        s.package_prefix = "kestrava";
        // By default the digest is taken from the package as it is now, so the digest check passes
        // and the later checks are reached; a test passes its own to make it fail.
        s.expected_sha256 = sha.isEmpty() ? upd::sha256_hex_file(package).value_or(QString()) : sha;
        s.heartbeat_seconds = 1;
        s.wait_timeout = 20;
        const QString script = QDir(root.path()).filePath("vt_stage_update_test.sh");
        write_file_checked(script, upd::unix_staged_script_text(s).toUtf8());
        if (script_out) {
            *script_out = script;
        }
        QProcess bash;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // The script's temporary files go to a folder of their own, where a test can see whether
        // any were left.
        e.insert("TMPDIR", tmp);
        bash.setProcessEnvironment(e);
        bash.start("/bin/bash", {script});
        if (parent) {
            // The script is already running at this point. The parent is a child of the test, so
            // after it ends its pid stays taken until it is reaped; without this wait the script
            // could go on seeing it until its time is up.
            parent->waitForFinished(30000);
        }
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not
        // compile in a function returning int.
        EXPECT_TRUE(bash.waitForFinished(60000));
        last_stderr = bash.readAllStandardError();
        return bash.exitCode();
    }

    // Top-level names, hidden ones included and sorted, so that two listings can be compared
    // directly.
    QStringList app_files() const
    {
        QStringList out;
        QDir dir(app_root);
        for (const QFileInfo& i :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            out.append(i.fileName());
        }
        return out;
    }

    test_support::UpdateTestEnv env;
    QTemporaryDir root;
    QString app_root;
    QString work;
    QString tmp;
    QByteArray last_stderr;
};

}  // namespace

TEST(UnixScriptText, SettingsAreQuotedAndRestartIsAnArray)
{
    upd::UnixScriptSettings s;
    s.parent_pid = 4242;
    s.package = "/data/updates/kestrava_linux_0101030.tar.gz";
    s.app_root = "/home/o'brien/Kestrava";
    s.status_file = "/data/.vt_update_status.txt";
    s.restart_tokens = {"/opt/k/kestrava", "a b"};
    s.package_prefix = "";
    const QString text = upd::unix_staged_script_text(s);
    EXPECT_TRUE(text.startsWith("#!/usr/bin/env bash\nset -Eeuo pipefail\npid_to_wait=4242\n"));
    EXPECT_TRUE(text.contains("app_root='/home/o'\"'\"'brien/Kestrava'\n"));
    EXPECT_TRUE(text.contains("status_file=/data/.vt_update_status.txt\n"));
    EXPECT_TRUE(text.contains("restart=1\n"));
    // As an array, the second token stays one argument in spite of its space.
    EXPECT_TRUE(text.contains("restart_args=(/opt/k/kestrava 'a b')\n"));
    EXPECT_TRUE(text.contains("prefix=vt\n"));
    s.restart_tokens.clear();
    s.package_prefix = "My App";
    const QString no_restart = upd::unix_staged_script_text(s);
    EXPECT_TRUE(no_restart.contains("restart=0\n"));
    EXPECT_TRUE(no_restart.contains("restart_args=()\n"));
    EXPECT_TRUE(no_restart.contains("prefix=my_app\n"));
}

TEST_F(UnixScript, WaitsForTheProgramInstallsAndReportsSuccess)
{
    sh(QStringLiteral("cd %1 && mkdir -p kestrava/bin && echo new > kestrava/bin/app && echo h > kestrava/.hidden")
           .arg(work));
    const QString package = make_package("kestrava_linux_0101030.tar.gz", "tar -czf PKG kestrava");
    write_file_checked(upd::metadata_path(package), "{}");
    // What a status write cut short by the heartbeat's stop leaves behind.
    const QString cut_short = upd::status_file_path() + ".tmp.4242";
    write_file_checked(cut_short, "running\n");

    QProcess parent;  // stands for the program that is closing
    // Longer than the one-second heartbeat, so the script has to wait for the program while the
    // heartbeat is running.
    parent.start("/bin/sleep", {"1.5"});
    ASSERT_TRUE(parent.waitForStarted());
    QString script;
    const int code = run(package, &parent, {}, &script);
    ASSERT_EQ(code, 0) << last_stderr.toStdString();

    // The archive's single top folder is taken off: kestrava/bin/app arrives as bin/app.
    EXPECT_EQ(read_text_file(QDir(app_root).filePath("bin/app")), QByteArray("new\n"));
    EXPECT_TRUE(QFileInfo::exists(QDir(app_root).filePath(".hidden")));
    EXPECT_TRUE(QFileInfo::exists(QDir(app_root).filePath("keep.txt")));
    EXPECT_FALSE(QFileInfo::exists(QDir(app_root).filePath("kestrava_linux_0101000.tar.gz")));
    EXPECT_TRUE(QFileInfo::exists(QDir(app_root).filePath("vt_linux_0101000.tar.gz")));
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_FALSE(QFileInfo::exists(upd::metadata_path(package)));  // the envelope goes with it
    EXPECT_FALSE(QFileInfo::exists(script));
    EXPECT_TRUE(QDir(tmp).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(app_root).filePath(".vt_update_status.txt")));
    EXPECT_FALSE(QFileInfo::exists(cut_short));
    EXPECT_TRUE(QDir(QFileInfo(upd::status_file_path()).absolutePath())
                    .entryList({".vt_update_status.txt.tmp*"}, QDir::Files | QDir::Hidden)
                    .isEmpty());

    const upd::UpdateStatus status = upd::read_update_status();
    EXPECT_EQ(status.status, "success");
    EXPECT_EQ(status.message, "Update applied successfully.");
    // The heartbeat ended with the script: the status does not change any more.
    const QByteArray after = read_text_file(upd::status_file_path());
    // More than one heartbeat interval; a heartbeat still alive would have written the status
    // again by then.
    QThread::msleep(1500);
    EXPECT_EQ(read_text_file(upd::status_file_path()), after);
}

TEST_F(UnixScript, ZipWithOneTopFolderLandsInTheProgramFolder)
{
    // The __MACOSX folder is not counted, so top is still the only top folder and is taken off;
    // the junk itself is not installed.
    sh(QStringLiteral("cd %1 && mkdir -p top __MACOSX && echo z > top/file.txt && echo m > __MACOSX/junk").arg(work));
    const QString package = make_package("kestrava_linux_0101030.zip", "zip -qr PKG top __MACOSX");
    ASSERT_EQ(run(package), 0) << last_stderr.toStdString();
    EXPECT_EQ(read_text_file(QDir(app_root).filePath("file.txt")), QByteArray("z\n"));
    EXPECT_FALSE(QFileInfo::exists(QDir(app_root).filePath("__MACOSX")));
}

TEST_F(UnixScript, RefusesUnsafeArchivesWithNothingInstalled)
{
    sh(QStringLiteral("cd %1 && mkdir -p sub && echo evil > evil.txt && echo fine > sub/fine.txt").arg(work));
    struct Case {
        const char* what;
        const char* name;
        const char* make;
        int code;
        const char* detail;  // the start of the failure's detail; "" : not looked at
    };
    // With -P tar keeps leading slashes and dot-dot parts, which it would otherwise strip while
    // packing. In the missing-member case the H flag spares link targets from the renaming: the
    // archive holds gone.txt and a link h to sub/fine.txt, which no member supplies. The 3000
    // names of 37 characters and a line end come to about 114 kB, more than the usual 64 kB of a
    // Linux pipe, so a check that stopped reading at the first link would cut off the program
    // writing the list.
    const Case cases[] = {
        {"dot-dot member", "kestrava_linux_0101030.tar.gz", "tar -czPf PKG sub/fine.txt sub/../evil.txt", 5,
         "Update archive holds an unsafe path"},
        {"absolute member", "kestrava_linux_0101030.tar.gz", "tar -czPf PKG \"$PWD/evil.txt\"", 5, ""},
        {"link to an absolute path", "kestrava_linux_0101030.tar.gz", "rm -f l && ln -s /etc l && tar -czf PKG l sub",
         5, "Update archive holds a link leading outside"},
        {"link leading up", "kestrava_linux_0101030.tar.gz", "rm -f l && ln -s ../../outside l && tar -czf PKG l sub",
         5, ""},
        // Hard links: one to a member that is there, one whose target is left out of the archive.
        {"hard link", "kestrava_linux_0101030.tar.gz", "rm -f h && ln sub/fine.txt h && tar -czf PKG sub h", 5,
         "Update archive holds an unsafe link"},
        {"hard link to a missing member", "kestrava_linux_0101030.tar.gz",
         "rm -f h && ln sub/fine.txt h && tar -czf PKG sub/fine.txt h --transform 's|^sub/fine.txt$|gone.txt|H'", 5,
         "Update archive holds an unsafe link"},
        {"link in a zip", "kestrava_linux_0101030.zip", "rm -f l && ln -s ../x l && zip -qy PKG l sub/fine.txt", 5, ""},
        // The link comes first and a long listing follows it, more than a pipe holds.
        {"link before many members", "kestrava_linux_0101030.zip",
         "rm -rf l many && ln -s ../x l && mkdir many && (cd many && seq -f 'member_with_a_long_name_%04g.txt' 1 3000 "
         "| xargs touch) && "
         "zip -qry PKG l many",
         5, ""},
        {"unknown type", "kestrava_linux_0101030.tar", "tar -cf PKG sub", 2, ""},
    };
    // Taken once, as the cases share one program folder and each has to leave it as it was.
    const QStringList before = app_files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew in each round, because the script deletes the package and its metadata after
        // a refusal too.
        const QString package = make_package(QString::fromLatin1(c.name), QString::fromLatin1(c.make));
        write_file_checked(upd::metadata_path(package), "{}");
        EXPECT_EQ(run(package), c.code) << last_stderr.toStdString();
        EXPECT_EQ(app_files(), before);
        EXPECT_FALSE(QFileInfo::exists(QDir(root.path()).filePath("evil.txt")));
        EXPECT_FALSE(QFileInfo::exists(package));
        EXPECT_FALSE(QFileInfo::exists(upd::metadata_path(package)));
        EXPECT_TRUE(QDir(tmp).isEmpty());
        const upd::UpdateStatus status = upd::read_update_status();
        EXPECT_EQ(status.status, "failed");
        EXPECT_EQ(status.message, "Update failed.");
        EXPECT_TRUE(status.detail.startsWith(QString::fromLatin1(c.detail))) << status.detail.toStdString();
    }
}

TEST_F(UnixScript, ChangedPackageIsRefusedRightBeforeUnpacking)
{
    sh(QStringLiteral("cd %1 && mkdir -p kestrava && echo new > kestrava/app").arg(work));
    const QString package = make_package("kestrava_linux_0101030.tar.gz", "tar -czf PKG kestrava");
    // The digest passed in has the right length but does not belong to this package, so the script
    // stops before anything is unpacked.
    EXPECT_EQ(run(package, nullptr, QString(64, '0')), 4);
    EXPECT_FALSE(QFileInfo::exists(QDir(app_root).filePath("app")));
    EXPECT_EQ(upd::read_update_status().detail, "Update package digest mismatch.");
}

TEST_F(UnixScript, TimesOutWhenTheProgramKeepsRunning)
{
    sh(QStringLiteral("cd %1 && mkdir -p kestrava && echo new > kestrava/app").arg(work));
    const QString package = make_package("kestrava_linux_0101030.tar.gz", "tar -czf PKG kestrava");
    QProcess parent;
    // Outlives the two-second wait set below by far. run() is not used here, because it would
    // first wait for this process to end and so remove the very case under test.
    parent.start("/bin/sleep", {"30"});
    ASSERT_TRUE(parent.waitForStarted());
    upd::UnixScriptSettings s;
    s.parent_pid = parent.processId();
    s.package = package;
    s.app_root = app_root;
    s.status_file = upd::status_file_path();
    s.package_prefix = "kestrava";
    s.expected_sha256 = *upd::sha256_hex_file(package);
    s.heartbeat_seconds = 1;
    s.wait_timeout = 2;
    const QString script = QDir(root.path()).filePath("s.sh");
    write_file_checked(script, upd::unix_staged_script_text(s).toUtf8());
    QProcess bash;
    bash.start("/bin/bash", {script});
    ASSERT_TRUE(bash.waitForFinished(20000));
    // Stopped only after the script has ended, so the program was there for the whole wait;
    // waitForFinished() then reaps it.
    parent.kill();
    parent.waitForFinished();
    EXPECT_EQ(bash.exitCode(), 3);
    const upd::UpdateStatus status = upd::read_update_status();
    EXPECT_EQ(status.status, "failed");
    EXPECT_EQ(status.detail,
              QStringLiteral("Timed out waiting for the previous app process to exit (pid %1).").arg(s.parent_pid));
    EXPECT_FALSE(QFileInfo::exists(QDir(app_root).filePath("app")));
}
