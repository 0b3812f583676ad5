#include "kestrava/ui/update/startup_update_prompt.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryDir>

#include "kestrava/ui/update/update_coordinator.h"
#include "support/scoped_site_address.h"
#include "update_test_fixture.h"
#include "upd/version_tokens.h"

using update_test::UpdateWorkflowTest;

namespace {

class StartupUpdatePrompt : public UpdateWorkflowTest {};

}  // namespace

TEST_F(StartupUpdatePrompt, NothingStagedNothingShown)
{
    EXPECT_TRUE(kestrava::prompt_pending_update_startup(nullptr));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(launches, 0);
}

TEST_F(StartupUpdatePrompt, AFreshInstallerStatusSkipsTheQuestion)
{
    stage();
    upd::write_update_status("  Running ", "Applying update...", "");
    EXPECT_TRUE(kestrava::prompt_pending_update_startup(nullptr));
    EXPECT_TRUE(shown.empty());

    // A stale one does not block the question.
    upd::write_update_status("running", "Applying update...", "", upd::now_epoch_seconds() - 301);
    EXPECT_TRUE(kestrava::prompt_pending_update_startup(nullptr));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Update Ready");
}

TEST_F(StartupUpdatePrompt, AsksAndKeepsTheRecordOnLater)
{
    const QString package = stage("1.1.30");
    upd::write_update_status("pending_next_launch", "Update ready for next launch.", "");
    EXPECT_TRUE(kestrava::prompt_pending_update_startup(nullptr));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "choice:Install Now");
    EXPECT_EQ(shown[0].text, "A Kestrava update is ready to install.\n\nTarget version: 1.1.30\n\n"
                             "Install it now? The app will close while the installer runs.");
    EXPECT_EQ(launches, 0);
    EXPECT_TRUE(upd::read_pending_update().present);
    EXPECT_TRUE(QFileInfo::exists(package));
}

TEST_F(StartupUpdatePrompt, InstallNowHandsOverAndQuits)
{
    stage("1.1.30");
    accept_choice = true;
    launch_result.ok = true;
    apply_config();
    EXPECT_FALSE(kestrava::prompt_pending_update_startup(nullptr));
    EXPECT_EQ(launches, 1);
    QCoreApplication::processEvents();  // the quit request finds no loop to end
}

TEST_F(StartupUpdatePrompt, FailedLaunchIsShownAndStartUpGoesOn)
{
    stage("1.1.30");
    accept_choice = true;
    launch_result.ok = false;
    apply_config();
    EXPECT_TRUE(kestrava::prompt_pending_update_startup(nullptr));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].kind, "warning");
    EXPECT_EQ(shown[1].title, "Update Failed");
    EXPECT_EQ(shown[1].text, "Could not launch the update installer.");
}

TEST_F(StartupUpdatePrompt, AnInstalledVersionIsDroppedSilently)
{
    // A record of the running version (the writer itself refuses a package that is not newer).
    const QString package = QDir(upd::update_cache_dir()).filePath("kestrava_linux_0101021.tar.gz");
    write_file_checked(package, "installed already");
    Json record = Json::object();
    record["package_path"] = package.toStdString();
    record["target_version"] = "1.1.21";
    write_file_checked(upd::pending_update_path(), QByteArray::fromStdString(record.dump()));
    upd::write_update_status("pending_next_launch", "Update ready for next launch.", "");
    EXPECT_TRUE(kestrava::prompt_pending_update_startup(nullptr));
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(upd::read_pending_update().present);
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_FALSE(QFileInfo::exists(upd::status_file_path()));
}

TEST_F(StartupUpdatePrompt, AMissingOrForeignPackageIsDroppedWithoutTouchingIt)
{
    const QString package = stage("1.1.30");
    QFile::remove(package);
    EXPECT_TRUE(kestrava::prompt_pending_update_startup(nullptr));
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(upd::read_pending_update().present);

    // A record pointing outside the update cache is never offered, launched or deleted.
    QTemporaryDir outside;
    const QString victim = QDir(outside.path()).filePath("kestrava_linux_0101030.tar.gz");
    write_file_checked(victim, "not ours");
    Json record = Json::object();
    record["package_path"] = victim.toStdString();
    record["target_version"] = "1.1.30";
    write_file_checked(upd::pending_update_path(), QByteArray::fromStdString(record.dump()));
    EXPECT_TRUE(kestrava::prompt_pending_update_startup(nullptr));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(launches, 0);
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_FALSE(upd::read_pending_update().present);
}

TEST_F(StartupUpdatePrompt, ADroppedRecordLeavesAFailureForTheStatusNotice)
{
    struct Case {
        const char* status;
        double age;
        bool kept;  // left for the main window's notice
    };
    const Case cases[] = {
        {"failed", 5, true},
        {"something new", 5, true},
        {"running", 400, true},  // stopped reporting: "Update Did Not Finish"
        {"pending_next_launch", 5, false},
        {"success", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The installer's clean-up took the package while the record still names it.
        QFile::remove(stage("1.1.30"));
        upd::write_update_status(c.status, "m", "d", upd::now_epoch_seconds() - c.age);
        EXPECT_TRUE(kestrava::prompt_pending_update_startup(nullptr));
        EXPECT_FALSE(upd::read_pending_update().present);
        EXPECT_EQ(QFileInfo::exists(upd::status_file_path()), c.kept);
        QFile::remove(upd::status_file_path());
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(StartupUpdatePrompt, AFailedLinuxInstallIsReportedAtTheNextStart)
{
    ScopedSiteAddress no_site("");
    // The staged script failed; its clean-up removed the package, the record still names it.
    QFile::remove(stage("1.1.30"));
    upd::write_update_status("failed", "Update failed.", "Command failed (exit 2): tar -xzf archive");

    // The launch dialog's prompt runs first, then the main window's notice.
    EXPECT_TRUE(kestrava::prompt_pending_update_startup(nullptr));
    EXPECT_TRUE(shown.empty());
    QMainWindow window;
    window.show();
    kestrava::UpdateCoordinator coordinator(&window);
    coordinator.show_update_status_notice_if_needed();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "warning");
    EXPECT_EQ(shown[0].title, "Update Failed");
    EXPECT_EQ(shown[0].text, "The previous Kestrava update did not complete successfully.\n\n"
                             "Details: Command failed (exit 2): tar -xzf archive");
    EXPECT_FALSE(upd::read_update_status().present);
    EXPECT_FALSE(upd::read_pending_update().present);
}
