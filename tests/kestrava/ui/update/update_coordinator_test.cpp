#include "kestrava/ui/update/update_coordinator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPushButton>
#include <QThread>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "base/pool_task.h"
#include "kestrava/ui/update/update_download_dialog.h"
#include "kestrava/update/update_log.h"
#include "support/scoped_env.h"
#include "upd/package_names.h"
#include "support/event_pump.h"
#include "support/fake_https_server.h"
#include "support/scoped_site_address.h"
#include "update_test_fixture.h"

using test_support::FakeHttpsServer;
using test_support::pump_until;

namespace {

// The digits carry the version: 0101030 is 1.1.30, the version `serve_update` signs, while 0101021
// is 1.1.21, which the prompts report as the current one.
constexpr char NAME[] = "kestrava_linux_0101030.tar.gz";

class Coordinator : public update_test::UpdateWorkflowTest {
protected:
    // The base set-up must run first, because it assigns `config` as a whole and would overwrite
    // the values set here. The window is shown because the automatic check does not run for a
    // hidden one.
    void SetUp() override
    {
        UpdateWorkflowTest::SetUp();
        config.base_url = QString::fromStdString(server.origin() + "/updates/");
        config.check_timeout_s = 5.0;
        config.download_timeout_s = 30.0;
        apply_config();
        window.show();
    }

    // A signed package of `bytes`, sent `chunk` bytes every `delay_ms` (0: all at once).
    void serve_update(const QByteArray& bytes = QByteArray("package bytes for the end-to-end run"),
                      std::size_t chunk = 0, int delay_ms = 0)
    {
        // The folder is needed just while the payload is computed from the file. The server
        // answers from the bytes in memory, so the folder may vanish when this method returns.
        QTemporaryDir src;
        const QString path = QDir(src.path()).filePath(NAME);
        write_file_checked(path, bytes);
        // Name, version and content have to agree with what the routes below serve, as the payload
        // describes this very file. It is signed with the key of `tls_env`, the trust in force
        // during these tests.
        const Json envelope = tls_env.key.envelope(test_support::package_payload(path, NAME, "1.1.30"));
        server.set_route("/updates/", {200, {}, std::string("<a href=\"") + NAME + "\">new</a>"});
        FakeHttpsServer::Answer package{200, {}, bytes.toStdString()};
        package.chunk_bytes = chunk;
        package.chunk_delay_ms = delay_ms;
        server.set_route(std::string("/updates/") + NAME, package);
        server.set_route(std::string("/updates/") + NAME + ".sig.json", {200, {}, envelope.dump()});
    }

    QString package_url() const { return QString::fromStdString(server.origin() + "/updates/" + NAME); }

    // Matches by name pattern in the system's temporary folder, so one partial package left there
    // is enough to make this false.
    static bool temp_is_clean() { return QDir::temp().entryList({"vt_update_pkg_*"}, QDir::Files).isEmpty(); }

    // Must stay declared before `tls_env`, whose initializer asks it for the port and the CA
    // bundle. Members are destroyed in reverse order, so the server also outlives the trust and
    // the window.
    FakeHttpsServer server;
    test_support::UpdateTestEnv tls_env{"127.0.0.1", server.port(), server.ca_bundle_path()};
    QMainWindow window;
};

// `env` of the fixture trusts a key for another origin; the test's own trust replaces it.
}  // namespace

TEST_F(Coordinator, IdleShutdownIsImmediate)
{
    kestrava::UpdateCoordinator c(&window);
    EXPECT_TRUE(c.shutdown());
    EXPECT_FALSE(c.check_in_progress());
}

TEST_F(Coordinator, ManualCheckFindsDownloadsAndStagesTheUpdate)
{
    serve_update();
    accept_choice = true;
    kestrava::UpdateCoordinator c(&window);
    c.check_now();
    ASSERT_TRUE(c.check_in_progress());
    EXPECT_EQ(c.update_thread()->objectName(), "KestravaUpdateCheckThread");
    // Two entries are expected from one check: the question, answered with yes by `accept_choice`
    // from inside the prompt callback, and then the notice that follows the finished download.
    ASSERT_TRUE(pump_until([&] { return shown.size() >= 2; }, 20000));
    EXPECT_EQ(shown[0].kind, "choice:Download Update");
    EXPECT_EQ(shown[0].title, "Update Available");
    EXPECT_EQ(shown[0].text,
              "A new version of Kestrava is available.\n\nCurrent version: 1.1.21\nLatest version: 1.1.30"
              "\n\nDownload it now and install it next time Kestrava opens?");
    EXPECT_EQ(shown[1].title, "Update Ready");
    EXPECT_EQ(shown[1].text, "Update downloaded. It will be offered next time Kestrava opens.\n\nTarget version: 1.1.30"
                             "\n\nYou will be asked to install it the next time Kestrava opens.");
    EXPECT_TRUE(upd::read_pending_update().present);
    EXPECT_EQ(upd::read_update_status().status, "pending_next_launch");
    // The notice can appear while the check still counts as running, so its end is awaited before
    // the next check is started.
    ASSERT_TRUE(pump_until([&] { return !c.check_in_progress(); }));

    // With a staged update the user's check offers it instead of asking the network.
    server.clear_requests();
    // With the answer now no, the offer is recorded but the staged update is not launched.
    accept_choice = false;
    c.check_now();
    // Nothing is pumped between the call and these checks: the offer of a staged update is made
    // before `check_now` returns.
    EXPECT_TRUE(server.requests().empty());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].title, "Update Ready");
}

TEST_F(Coordinator, ManualCheckReportsUpToDateAndFailures)
{
    // The folder lists 1.1.21, the same version as the current one, so there is nothing newer to
    // offer.
    server.set_route("/updates/", {200, {}, "kestrava_linux_0101021.tar.gz"});
    kestrava::UpdateCoordinator c(&window);
    c.check_now();
    ASSERT_TRUE(pump_until([&] { return !shown.empty() && !c.check_in_progress(); }, 20000));
    EXPECT_EQ(shown[0].title, "Up To Date");
    EXPECT_EQ(shown[0].text, "Kestrava is up to date.");

    // Changed after the coordinator was built, so this also shows that the settings are looked up
    // for each check and not just at construction.
    config.base_url = "no scheme here";
    apply_config();
    c.check_now();
    // `shown` still holds the first result, hence the wait for a second entry and the index 1
    // below.
    ASSERT_TRUE(pump_until([&] { return shown.size() >= 2 && !c.check_in_progress(); }, 20000));
    EXPECT_EQ(shown[1].kind, "warning");
    EXPECT_EQ(shown[1].title, "Update Check Failed");
    EXPECT_TRUE(shown[1].text.startsWith("Update check failed: ValueError: Invalid path"))
        << shown[1].text.toStdString();
}

TEST_F(Coordinator, ManualCheckOfAServerThatCannotBeReachedOrTrustedSaysItFailed)
{
    server.set_route("/updates/", {200, {}, "kestrava_linux_0101021.tar.gz"});
    // The same server, but its certificate's authority is not trusted.
    const test_support::ScopedUpdateTrust untrusted(test_support::trust_for(tls_env.key, "127.0.0.1", server.port()));
    kestrava::UpdateCoordinator c(&window);
    c.check_now();
    ASSERT_TRUE(pump_until([&] { return !shown.empty() && !c.check_in_progress(); }, 20000));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "warning");
    EXPECT_EQ(shown[0].title, "Update Check Failed");
    EXPECT_TRUE(shown[0].text.startsWith("Could not check for updates: the update server could not be reached.\n\n"))
        << shown[0].text.toStdString();

    // The same result of the automatic check says nothing.
    shown.clear();
    c.start_update_check_async(true);
    ASSERT_TRUE(pump_until([&] { return !c.check_in_progress(); }, 20000));
    // Leaves time for a late message to arrive; checking right after the thread ends could miss
    // it.
    test_support::pump_for(50);
    EXPECT_TRUE(shown.empty());
}

TEST_F(Coordinator, ABuildWithoutAnUpdateFolderLogsOneInfoLineAndTheUserHearsWhy)
{
    // The address may come from the build, the environment or the settings. The last two are
    // blanked below, but a default built in cannot be, so such a build skips the test.
    if (!upd::default_updates_base_url().isEmpty()) {
        GTEST_SKIP() << "this build names an update folder";
    }
    ScopedEnv no_override;
    no_override.unset("KESTRAVA_UPDATES_BASE_URL");
    config.base_url = "";
    apply_config();
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(32);
    // The logger is shared by the whole process, so the sink and the level are undone further
    // down. No ASSERT may stand in between, since it would return early and leave both in place.
    kestrava::update_log()->sinks().push_back(sink);
    const spdlog::level::level_enum saved_level = kestrava::update_log()->level();
    kestrava::update_log()->set_level(spdlog::level::info);

    kestrava::UpdateCoordinator c(&window);
    c.start_update_check_async();
    EXPECT_FALSE(c.check_in_progress());  // no thread, no request
    EXPECT_TRUE(c.update_check_done());
    test_support::pump_for(100);
    EXPECT_TRUE(shown.empty());
    // A manual check runs although the automatic one already counts as done, and unlike that one
    // it tells the user the reason.
    c.check_now();
    test_support::pump_for(100);

    kestrava::update_log()->sinks().pop_back();
    kestrava::update_log()->set_level(saved_level);
    int info_lines = 0;
    for (const auto& line : sink->last_raw()) {
        // The payload is a view with a length and need not end in a null character, so it is
        // copied by size.
        const std::string text(line.payload.data(), line.payload.size());
        EXPECT_LT(line.level, spdlog::level::warn) << text;
        if (text.find("not configured") != std::string::npos) {
            ++info_lines;
        }
    }
    EXPECT_EQ(info_lines, 2);  // one per check
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Update Check Failed");
    EXPECT_EQ(shown[0].text, "Could not check for updates: this build of Kestrava has no update folder configured.");
}

TEST_F(Coordinator, DownloadRunsInTheBackgroundWithProgressAndCancel)
{
    serve_update(QByteArray(200000, 'p'), 4000, 100);  // about 5 s
    kestrava::UpdateCoordinator c(&window);
    QElapsedTimer timer;
    timer.start();
    c.download_update_for_next_launch(package_url());
    // The transfer takes about 5 s, so a call that waited for it could not return within one
    // second.
    EXPECT_LT(timer.elapsed(), 1000);  // the GUI thread is not held
    ASSERT_TRUE(c.download_in_progress());
    kestrava::UpdateDownloadDialog* dialog = c.download_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Downloading Update");
    // A value above zero proves that bytes arrived and that the dialog was refreshed while the
    // transfer was still going on.
    ASSERT_TRUE(pump_until([&] { return dialog->value() > 0; }, 10000));
    EXPECT_EQ(dialog->maximum(), 1000);
    EXPECT_TRUE(dialog->labelText().contains(" MB of 0.2 MB")) << dialog->labelText().toStdString();

    QPushButton* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    // Measures from the click. The limit of 2 s is meant to be shorter than the rest of the
    // transfer, so the cancel has to interrupt it and not just wait for its end.
    timer.restart();
    ASSERT_TRUE(pump_until([&] { return !c.download_in_progress(); }, 3000));
    EXPECT_LT(timer.elapsed(), 2000);
    test_support::pump_for(50);
    EXPECT_TRUE(shown.empty());  // the user cancelled: nothing more to say
    EXPECT_FALSE(upd::read_pending_update().present);
    EXPECT_FALSE(upd::read_update_status().present);
    EXPECT_TRUE(temp_is_clean());
    // The coordinator has let go of the dialog, so the local `dialog` pointer must not be used
    // from here on.
    EXPECT_EQ(c.download_dialog(), nullptr);
}

TEST_F(Coordinator, ClosingTheWindowCancelsTheDownload)
{
    serve_update(QByteArray(200000, 'p'), 4000, 100);
    // Made with new because the second half of the test deletes it in the middle of a download.
    auto* c = new kestrava::UpdateCoordinator(&window);
    c->download_update_for_next_launch(package_url());
    ASSERT_TRUE(c->download_in_progress());
    // At one chunk of 4000 bytes every 100 ms, this lets roughly 12000 of the 200000 bytes arrive,
    // so there is a partial file to clean up.
    test_support::pump_for(300);
    c->shutdown();
    // The dialog is gone as soon as `shutdown` returns, whereas the download itself may need some
    // more turns of the event loop to end.
    EXPECT_EQ(c->download_dialog(), nullptr);
    ASSERT_TRUE(pump_until([&] { return !c->download_in_progress(); }, 3000));
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(upd::read_pending_update().present);
    EXPECT_TRUE(temp_is_clean());

    // The coordinator going away with the window ends a download as well.
    c->download_update_for_next_launch(package_url());
    ASSERT_TRUE(c->download_in_progress());
    delete c;
    // The download runs on the network pool; its worker removes the partial file as it ends.
    ASSERT_TRUE(pump_until([] { return base::network_pool()->activeThreadCount() == 0; }, 10000));
    EXPECT_TRUE(temp_is_clean());
}

TEST_F(Coordinator, ASlowDownloadIsStagedWhateverItTakes)
{
    // About 2.4 s in all with a 1 s time-out: the limit is on stalls, not on the transfer.
    config.download_timeout_s = 1.0;
    apply_config();
    // The pause between chunks is 200 ms, a fifth of the time-out, so no single wait comes near
    // the limit although the sum exceeds it.
    serve_update(QByteArray(60000, 'p'), 5000, 200);
    kestrava::UpdateCoordinator c(&window);
    c.download_update_for_next_launch(package_url());
    ASSERT_TRUE(pump_until([&] { return !shown.empty(); }, 20000));
    EXPECT_EQ(shown[0].title, "Update Ready") << shown[0].text.toStdString();
    EXPECT_TRUE(upd::read_pending_update().present);
}

TEST_F(Coordinator, AutomaticCheckIsSilentWithoutAnUpdateAndRunsOnce)
{
    server.set_route("/updates/", {200, {}, "kestrava_linux_0101021.tar.gz"});
    kestrava::UpdateCoordinator c(&window);
    c.start_update_check_async();
    // Both conditions are needed: the done flag alone does not say that the thread has ended.
    ASSERT_TRUE(pump_until([&] { return c.update_check_done() && !c.check_in_progress(); }, 20000));
    EXPECT_TRUE(shown.empty());
    // Taken after the first check has ended, so a second check that went to the server would raise
    // the count.
    const std::size_t requests = server.requests().size();
    c.start_update_check_async();
    EXPECT_FALSE(c.check_in_progress());
    EXPECT_EQ(server.requests().size(), requests);
}

TEST_F(Coordinator, HiddenOrClosingWindowRunsNoCheck)
{
    // Read by reference each time the coordinator asks, so the test can flip it later. It is
    // declared before the coordinator and thus outlives it.
    bool closing = true;
    kestrava::UpdateCoordinator c(&window, [&] { return closing; });
    c.start_update_check_async();
    // The window is visible here, so the closing callback alone blocks the check. Further down the
    // window is hidden and the callback says no, which tests the other condition alone. A blocked
    // check does not count as done.
    EXPECT_FALSE(c.update_check_done());
    closing = false;
    window.hide();
    c.start_update_check_async();
    EXPECT_FALSE(c.update_check_done());
}

TEST_F(Coordinator, ShutdownStopsAHangingCheckAndNeverDestroysItsThread)
{
    // The server accepts but a check against a port where nothing answers in time keeps waiting.
    config.check_timeout_s = 30.0;
    apply_config();
    server.set_route("/updates/", {200, {}, ""});
    auto* c = new kestrava::UpdateCoordinator(&window);
    c->check_now();
    // A QPointer becomes null when its object is deleted, which lets the test watch the thread's
    // end without owning it and after the coordinator is gone.
    QPointer<QThread> thread = c->update_thread();
    ASSERT_TRUE(thread);
    c->shutdown(400);
    delete c;  // the coordinator goes while its thread may still run
    ASSERT_TRUE(pump_until([&] { return thread.isNull(); }, 10000));
}

TEST_F(Coordinator, DownloadFailureIsIncompleteAndTheCursorIsRestored)
{
    kestrava::UpdateCoordinator c(&window);
    // No route was set for the package, so this request cannot deliver one.
    c.download_update_for_next_launch(QString::fromStdString(server.origin() + "/updates/" + NAME));
    ASSERT_TRUE(pump_until([&] { return !shown.empty(); }, 10000));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Update Incomplete");
    EXPECT_TRUE(shown[0].text.startsWith("Download failed: "));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // An empty address is refused within the call: the message is there without any pumping.
    c.download_update_for_next_launch("");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Updater");
    EXPECT_EQ(shown[1].text, "No update package URL is available.");
}

TEST_F(Coordinator, StatusNoticeByState)
{
    struct Case {
        const char* status;
        const char* detail;
        // Seconds between the record's time stamp and now.
        double age;
        const char* title;  // "" : nothing shown
        // Whether the status file must still exist after the notice was handled.
        bool kept;
    };
    // A fresh record is judged by its state: `running` towards 1.1.21, the current version, means
    // the update has arrived, so it is dropped silently, while 1.1.30 is still under way. At 400 s
    // even `pending` is too old and reported as unfinished. A state that is not known counts as a
    // failure.
    const Case cases[] = {
        {"success", "", 5, "", false},
        {"pending_next_launch", "", 5, "", true},
        {"running", "Target version: 1.1.21 | x", 5, "", false},
        {"running", "Target version: 1.1.30 | x", 5, "Update In Progress", true},
        {"pending", "", 400, "Update Did Not Finish", false},
        {"failed", "Command failed (exit 1): tar", 5, "Update Failed", false},
        {"something new", "", 5, "Update Failed", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.status) + " " + k.detail);
        shown.clear();
        // The notice about an update in progress closes the window, so it is shown again for each
        // case.
        window.show();
        upd::write_update_status(k.status, "m", k.detail, upd::now_epoch_seconds() - k.age);
        kestrava::UpdateCoordinator c(&window);
        c.show_update_status_notice_if_needed();
        if (std::string(k.title).empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].title, QString::fromLatin1(k.title));
        }
        EXPECT_EQ(QFileInfo::exists(upd::status_file_path()), k.kept);
        // Cases that keep their record would otherwise leave the file behind.
        QFile::remove(upd::status_file_path());
    }
}

TEST_F(Coordinator, FailedNoticeWithoutASiteAddressLeavesTheDownloadLineOut)
{
    ScopedSiteAddress none("");
    kestrava::UpdateCoordinator c(&window);
    upd::write_update_status("failed", "Update failed.", "Update package digest mismatch.");
    c.show_update_status_notice_if_needed();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "The previous Kestrava update did not complete successfully.\n\n"
                             "Details: Update package digest mismatch.");
    // Without an address the fallback text is empty, which is why the notice goes from its first
    // sentence straight to the details.
    EXPECT_EQ(kestrava::manual_update_fallback_text(), "");
}

TEST_F(Coordinator, FailedNoticeTextsAndHeartbeatAges)
{
    ScopedSiteAddress site(TEST_SITE);
    kestrava::UpdateCoordinator c(&window);
    upd::write_update_status("failed", "Update failed.", "Update package digest mismatch.");
    c.show_update_status_notice_if_needed();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("The previous Kestrava update did not complete successfully.\n\n"
                                         "Please download the latest update from:\n" +
                                         TEST_SITE + "\n\n"));
    EXPECT_TRUE(shown[0].text.endsWith("\n\nDetails: Update package digest mismatch."));

    // The age is cut to whole seconds: 42.7 gives 42, where rounding would give 43. The 0.3 s left
    // before 43 absorb the time the test itself needs.
    upd::write_update_status("pending", "m", "", upd::now_epoch_seconds() - 42.7);
    window.show();
    c.show_update_status_notice_if_needed();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "An update is still being applied.\n\nPlease close this copy of Kestrava and wait a few "
                             "more seconds before reopening.\n\nUpdater heartbeat age: about 42 seconds.");
    EXPECT_FALSE(window.isVisible());  // the window closes

    // A stamp from the future is stale, so the window is not closed at every start.
    window.show();
    // Its age is -3600 s, which a plain upper limit on the age would take for fresh.
    upd::write_update_status("running", "m", "", upd::now_epoch_seconds() + 3600);
    c.show_update_status_notice_if_needed();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].title, "Update Did Not Finish");
    EXPECT_TRUE(window.isVisible());
}
