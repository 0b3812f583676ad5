/*
 * Carries a window's updates from check to staged package: it reports how the last installation
 * ended, checks for a newer version on a thread of its own, asks the user, downloads on the
 * network pool and stages the package for the next launch. A non-null update_thread_ marks a check
 * in progress and download_ a download in progress; each blocks a second one until its own end
 * handler clears it. Both kinds of work are stopped through shared atomic flags, which stay valid
 * whichever side is destroyed first. manual_check_requested_ tells the result handler whether the
 * user is waiting for an answer.
 */
#include "kestrava/ui/update/update_coordinator.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/pool_task.h"

#include "kestrava/app/app_identity.h"
#include "shared/site_address.h"
#include "kestrava/update/update_log.h"
#include "kestrava/ui/update/startup_update_prompt.h"
#include "kestrava/ui/update/update_download_dialog.h"
#include "kestrava/ui/update/update_prompts.h"
#include "kestrava/update/update_check_worker.h"
#include "kestrava/update/update_download_task.h"
#include "kestrava/update/update_status_class.h"
#include "kestrava/update/update_workflow_config.h"
#include "upd/update_download.h"
#include "upd/update_error.h"
#include "upd/update_files.h"
#include "upd/update_trust.h"
#include "upd/version_tokens.h"

namespace kestrava {

namespace {

const char* truth(bool value)
{
    return value ? "True" : "False";
}

}  // namespace

// Builds up to two parts, the site and the cached package, and returns an empty string when
// neither applies; the failure notice then leaves the paragraph out.
QString manual_update_fallback_text()
{
    QStringList lines;
    if (const QString site = shared::site_root(); !site.isEmpty()) {
        lines.append(QStringLiteral("Please download the latest update from:\n") + site);
    }
    const upd::PendingUpdate record = upd::read_pending_update();
    const QString package_path = record.package_path.trimmed();
    // The record can outlive its file, so the path is shown only while something exists there.
    if (!package_path.isEmpty() && QFileInfo::exists(package_path)) {
        if (!lines.isEmpty()) {
            // The empty entry becomes a blank line in the join: site text, "", heading, path.
            // Without a site the text starts directly with the heading.
            lines.append(QString());
        }
        lines.append(QStringLiteral("Cached package for support review; do not run it after a verification failure:"));
        lines.append(package_path);
    }
    return lines.join(QLatin1Char('\n'));
}

// The window is also the QObject parent, so it deletes the coordinator with itself. The installed
// application is set here as well as in prompt_pending_update_startup, so neither depends on the
// other having run first.
UpdateCoordinator::UpdateCoordinator(QWidget* window, std::function<bool()> is_closing)
    : QObject(window), window_(window), is_closing_(std::move(is_closing))
{
    const UpdateWorkflowConfig config = update_workflow_config();
    upd::set_installed_application({config.package_prefix, config.app_version});
}

// Asks for a stop but does not wait; a caller that needs the check thread to have ended calls
// shutdown() first.
UpdateCoordinator::~UpdateCoordinator()
{
    cancel_download();
    // A check still running keeps its thread: the thread deletes itself once it has finished.
    if (cancel_) {
        cancel_->store(true);
    }
    if (update_thread_) {
        update_thread_->requestInterruption();
        update_thread_->quit();
    }
}

// The notice on the last installation is due before the new check, at 300 ms against 850 ms. With
// this object as the timers' context, neither fires after it is destroyed. Both targets test
// startup_actions_allowed() again, since the window may have been hidden or begun closing
// meanwhile.
void UpdateCoordinator::schedule_startup_checks()
{
    QTimer::singleShot(300, this, [this] { show_update_status_notice_if_needed(); });
    QTimer::singleShot(850, this, [this] { start_update_check_async(false); });
}

bool UpdateCoordinator::startup_actions_allowed() const
{
    if (!window_) {
        return false;
    }
    // An empty is_closing_ function is accepted and counts as not closing.
    if (is_closing_ && is_closing_()) {
        return false;
    }
    return window_->isVisible();
}

// Returns true when no check thread is running or it ended in time, and false on a timeout or an
// exception. The answer covers the check alone: a download is told to stop but is not waited for.
bool UpdateCoordinator::shutdown(int timeout_ms)
{
    cancel_download();
    if (!update_thread_ || !update_thread_->isRunning()) {
        return true;
    }
    try {
        if (cancel_) {
            cancel_->store(true);
        }
        update_thread_->requestInterruption();
        update_thread_->quit();
        // The wait lasts at least 100 ms, so shutdown(0) still gives the thread a moment to end,
        // while shutdown(3000) waits up to three seconds.
        return update_thread_->wait(std::max(100, timeout_ms));
    } catch (...) {
        log_exception(update_log(), "Kestrava update thread shutdown failed");
        return false;
    }
}

// Handles the user's own request. A staged update is offered at once instead of looking for
// another, and a running check is reported rather than doubled. Otherwise the manual flag is set
// before the start, so that the result handler, or the report for an unconfigured build, knows to
// answer aloud.
void UpdateCoordinator::check_now()
{
    try {
        if (upd::read_pending_update().present) {
            prompt_pending_update_if_needed();
            return;
        }
        if (update_thread_) {
            update_prompts().information(window_, QStringLiteral("Update Check"),
                                         QStringLiteral("An update check is already in progress."));
            return;
        }
        manual_check_requested_ = true;
        start_update_check_async(true);
    } catch (...) {
        log_exception(update_log(), "Kestrava update check could not start");
    }
}

void UpdateCoordinator::prompt_pending_update_if_needed()
{
    if (startup_actions_allowed()) {
        prompt_pending_update_startup(window_);
    }
}

// force lifts just the once-per-session limit of update_check_done_. The tests for a usable
// window, a running check and a staged update apply to forced calls too: after the start-up check
// has run, an unforced call returns here, while check_now() can start another.
void UpdateCoordinator::start_update_check_async(bool force)
{
    try {
        if (!startup_actions_allowed() || (!force && update_check_done_) || update_thread_) {
            return;
        }
        if (upd::read_pending_update().present) {
            update_log()->info("Skipping Kestrava update check because a next-launch update is already staged.");
            return;
        }
        // Set before the address is looked at, so an unconfigured build also counts as checked and
        // is not reported again by a later unforced call.
        update_check_done_ = true;
        if (update_workflow_config().resolved_base_url().trimmed().isEmpty()) {
            // No worker will run to deliver a result, so the manual flag is read and cleared here
            // instead of in on_update_check_finished().
            report_unconfigured_check(std::exchange(manual_check_requested_, false));
            return;
        }
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("KestravaUpdateCheckThread"));
        // Each check gets a new flag. Reusing a cancelled one would stop the next check, and
        // sharing ownership keeps it valid for a worker that outlives this object.
        cancel_ = std::make_shared<std::atomic<bool>>(false);
        auto* worker = new UpdateCheckWorker(update_workflow_config().app_version, cancel_);
        // After the move, run() is invoked through the thread's started signal and so executes
        // there. The worker's finished signal brings the result back to this object's thread, ends
        // the event loop and schedules the worker's deletion. The thread's own finished signal
        // then deletes the thread and clears the members here.
        worker->moveToThread(thread);
        connect(thread, &QThread::started, worker, &UpdateCheckWorker::run);
        connect(worker, &UpdateCheckWorker::finished, this, &UpdateCoordinator::on_update_check_finished);
        connect(worker, &UpdateCheckWorker::finished, thread, &QThread::quit);
        connect(worker, &UpdateCheckWorker::finished, worker, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        connect(thread, &QThread::finished, this, &UpdateCoordinator::cleanup_update_check_worker);
        update_thread_ = thread;
        update_worker_ = worker;
        // Started last, when the connections and members are in place, so even a check that ends
        // at once finds its handlers.
        thread->start();
    } catch (...) {
        log_exception(update_log(), "Kestrava update check could not start");
    }
}

void UpdateCoordinator::report_unconfigured_check(bool manual)
{
    // A build without update settings is not a fault: one line says so, and only the user's own
    // check hears about it.
    update_log()->info("Kestrava updates are not configured in this build: no update folder is set.");
    if (manual) {
        update_prompts().warning(window_, QStringLiteral("Update Check Failed"),
                                 QStringLiteral("Could not check for updates: this build of ") +
                                     update_workflow_config().app_display_name +
                                     QStringLiteral(" has no update folder configured."));
    }
}

// Runs when the thread has finished, not when the result arrives. Until then update_thread_ is
// non-null and a new check is refused, even if the result is already on screen.
void UpdateCoordinator::cleanup_update_check_worker()
{
    update_worker_ = nullptr;
    update_thread_ = nullptr;
}

void UpdateCoordinator::on_update_check_finished(const upd::UpdateCheckResult& result)
{
    // Taken and cleared before anything can return or throw, so one manual request cannot make a
    // later automatic check speak up.
    const bool manual = manual_check_requested_;
    manual_check_requested_ = false;
    try {
        update_log()->info("Kestrava update check finished: checked={} available={} current={} latest={} detail={}",
                           truth(result.checked), truth(result.available), result.current_version.toStdString(),
                           result.latest_version.toStdString(), result.detail.toStdString());
        // An automatic result is dropped when the window is hidden or closing; a manual one goes
        // on, because the user asked for it.
        if (!startup_actions_allowed() && !manual) {
            return;
        }
        const UpdateWorkflowConfig config = update_workflow_config();
        const UpdatePrompts prompts = update_prompts();
        // A failed check and an up-to-date answer are shown only for a manual check. An available
        // update is offered in both cases.
        if (!result.checked) {
            if (manual) {
                prompts.warning(window_, QStringLiteral("Update Check Failed"),
                                result.message.isEmpty() ? QStringLiteral("Could not check for updates.")
                                                         : result.message);
            }
            return;
        }
        if (!result.available) {
            if (manual) {
                prompts.information(window_, QStringLiteral("Up To Date"),
                                    config.app_display_name + QStringLiteral(" is up to date."));
            }
            return;
        }
        const QString latest = result.latest_version.trimmed();
        const QString package_url = result.package_url.trimmed();
        const QString current = result.current_version.trimmed();
        if (latest.isEmpty()) {
            return;
        }
        QString text = QStringLiteral("A new version of ") + config.app_display_name +
                       QStringLiteral(" is available.\n\nCurrent version: ") +
                       (current.isEmpty() ? QStringLiteral("-") : current) + QStringLiteral("\nLatest version: ") +
                       latest + QStringLiteral("\n\nDownload it now and install it next time ") +
                       config.app_display_name + QStringLiteral(" opens?");
        if (package_url.isEmpty()) {
            prompts.information(window_, QStringLiteral("Update Available"),
                                text + QStringLiteral("\n\nNo package URL was resolved."));
            return;
        }
        if (prompts.choice(window_, QStringLiteral("Update Available"), text, QStringLiteral("Download Update"),
                           QStringLiteral("Later"))) {
            download_update_for_next_launch(package_url);
        }
    } catch (...) {
        log_exception(update_log(), "Kestrava update check result could not be handled");
    }
}

UpdateDownloadDialog* UpdateCoordinator::download_dialog() const
{
    return download_dialog_.data();
}

// Replaces whatever was staged before, then starts the download and returns without waiting;
// finish_download() does the rest. The pool task, the dialog and both callbacks hold the same
// state object, which carries the progress numbers one way and the cancel flag the other.
void UpdateCoordinator::download_update_for_next_launch(const QString& package_url)
{
    const UpdatePrompts prompts = update_prompts();
    const QString url = package_url.trimmed();
    if (url.isEmpty()) {
        prompts.warning(window_, QStringLiteral("Updater"), QStringLiteral("No update package URL is available."));
        return;
    }
    if (download_) {
        return;  // one download at a time; its dialog is in front
    }
    const UpdateWorkflowConfig config = update_workflow_config();
    // The earlier staged update goes first, whatever becomes of this download.
    upd::clear_pending_update(true);
    auto state = std::make_shared<UpdateDownloadState>();
    download_ = state;

    auto* dialog = new UpdateDownloadDialog(window_, config.app_display_name);
    download_dialog_ = dialog;
    // Cancel, the close button and Escape all end the download.
    connect(dialog, &QProgressDialog::canceled, this, [state] { state->cancel.store(true); });
    connect(dialog, &QDialog::rejected, this, [state] { state->cancel.store(true); });
    // The dialog polls the atomics for received and total bytes, so the pool thread never touches
    // a widget.
    dialog->follow([state] { return std::pair{state->received.load(), state->total.load()}; });
    dialog->show();

    // It waits on the network: on the network pool, never the global one that painting borrows.
    base::run_in_pool(
        base::network_pool(), this, [url, config, state] { return run_update_download(url, config, state); },
        [this, state, url](const upd::DownloadResult& download) { finish_download(state, url, download); },
        [this, state, url](const QString& error) {
            // An error from the pool becomes an ordinary result with a message. It must pass
            // through finish_download() as well: otherwise download_ would stay set and every
            // later download would be refused.
            upd::DownloadResult failed;
            failed.message =
                QStringLiteral("Download failed: ") + upd::kind_and_text(upd::UpdateErrorKind::Other, error);
            finish_download(state, url, failed);
        });
}

// Sets the flag and removes the dialog at once, but leaves download_ set. It is released in
// finish_download() when the task reports back, so no second download can start while the
// cancelled one is still winding down.
void UpdateCoordinator::cancel_download()
{
    if (download_) {
        download_->cancel.store(true);
    }
    close_download_dialog();
}

void UpdateCoordinator::close_download_dialog()
{
    if (UpdateDownloadDialog* dialog = download_dialog_.data()) {
        // The pointer is cleared first, so download_dialog() already returns null while the dialog
        // is going away. hide() is used because it emits neither canceled nor rejected; closing
        // the dialog would set the cancel flag, and finish_download() would then treat a completed
        // download as cancelled. deleteLater() allows a call from within one of the dialog's own
        // signals.
        download_dialog_.clear();
        dialog->hide();
        dialog->deleteLater();
    }
}

// Ends a download whatever its outcome: releases the slot, closes the dialog, then discards or
// stages the file and tells the user. Failed downloads also go through staging, whose result
// supplies the message to show.
void UpdateCoordinator::finish_download(const std::shared_ptr<UpdateDownloadState>& state, const QString& package_url,
                                        const upd::DownloadResult& download)
{
    // The state pointer identifies the download; a result that belongs to another one is discarded
    // without touching the current dialog or slot.
    if (download_ != state) {
        upd::discard_download(download);
        return;
    }
    download_.reset();
    close_download_dialog();
    // Both flags are tested: the user may cancel after the transfer has finished but before this
    // runs, when the result itself does not say cancelled.
    if (state->cancel.load() || download.cancelled) {
        // The user cancelled, or the window is closing: nothing is kept and nothing is said.
        upd::discard_download(download);
        update_log()->info("Kestrava update download cancelled: {}", package_url.toStdString());
        return;
    }
    const UpdateWorkflowConfig config = update_workflow_config();
    const UpdatePrompts prompts = update_prompts();
    upd::StagingResult result;
    try {
        result = upd::stage_downloaded_package(download, package_url, config.package_prefix, config.app_display_name);
    } catch (const std::exception& e) {
        // When staging throws, the downloaded file is discarded here, and the result is filled in
        // by hand so the common reporting below still runs.
        log_exception(update_log(), "Kestrava update staging failed");
        upd::discard_download(download);
        result.ok = false;
        result.message = QStringLiteral("Could not stage update package: ") + QString::fromUtf8(e.what());
    } catch (...) {
        log_exception(update_log(), "Kestrava update staging failed");
        upd::discard_download(download);
        result.ok = false;
        result.message = QStringLiteral("Could not stage update package.");
    }
    QString msg = result.message.trimmed();
    if (msg.isEmpty()) {
        msg = QStringLiteral("Updater finished.");
    }
    if (result.ok) {
        const QString target = result.target_version.trimmed();
        if (!target.isEmpty()) {
            msg += QStringLiteral("\n\nTarget version: ") + target;
        }
        msg += QStringLiteral("\n\nYou will be asked to install it the next time ") + config.app_display_name +
               QStringLiteral(" opens.");
        prompts.information(window_, QStringLiteral("Update Ready"), msg);
    } else {
        prompts.warning(window_, QStringLiteral("Update Incomplete"), msg);
    }
}

// Reports how the previous installation ended, by the class of its stored status. A finished one
// is removed silently, one waiting for launch is left alone, one in progress is examined further,
// and anything else is reported as a failure. Statuses that get a final report are removed before
// the prompt opens, so the same notice does not return at the next start.
void UpdateCoordinator::show_update_status_notice_if_needed()
{
    try {
        if (!startup_actions_allowed()) {
            return;
        }
        upd::UpdateStatus status = upd::read_update_status();
        if (!status.present) {
            return;
        }
        const UpdateWorkflowConfig config = update_workflow_config();
        const UpdatePrompts prompts = update_prompts();
        const QString name = config.app_display_name;
        const UpdateStatusClass kind = classify_update_status(status.status);
        if (kind == UpdateStatusClass::Finished) {
            upd::pop_update_status();
            return;
        }
        if (kind == UpdateStatusClass::WaitingForLaunch) {
            return;
        }
        // Removes the stored status and prefers what was removed over the earlier read, as the
        // updater may have written in between. If nothing was left to remove, the first reading is
        // kept for the text.
        auto pop_into = [&status] {
            const upd::UpdateStatus popped = upd::pop_update_status();
            if (popped.present) {
                status = popped;
            }
        };
        if (kind == UpdateStatusClass::InProgress) {
            const QString detail = status.detail.trimmed();
            const qsizetype at = detail.indexOf(QLatin1String("Target version:"));
            if (at >= 0) {
                // 15 is the length of "Target version:". From "Target version: 2.4.0 | Copying
                // files" this takes " 2.4.0 | Copying files", trims it and keeps the part before
                // the first " | ", giving "2.4.0". If the running version is at least that, the
                // update has been applied and the leftover status is removed without a notice.
                const QString version = detail.mid(at + 15).trimmed().section(QStringLiteral(" | "), 0, 0).trimmed();
                if (!version.isEmpty() && upd::compare_versions(config.app_version, version) >= 0) {
                    upd::pop_update_status();
                    return;
                }
            }
            const std::optional<double> age = upd::update_status_age_seconds(status);
            // Whole seconds, rounded down: an age of 95.7 is shown as 95.
            const long age_whole = age ? static_cast<long>(std::floor(*age)) : 0;
            if (upd::is_update_status_stale(status)) {
                pop_into();
                QString text =
                    QStringLiteral("The previous ") + name +
                    QStringLiteral(" update did not finish cleanly and the updater status became stale.\n\n") + name +
                    QStringLiteral(" will continue starting, but the update was not applied.") +
                    QStringLiteral("\n\nLast updater heartbeat: about %1 seconds ago.").arg(age_whole);
                // Reads status.detail again instead of using detail, because pop_into() may have
                // replaced the status since detail was taken.
                if (!status.detail.trimmed().isEmpty()) {
                    text += QStringLiteral("\n\nDetails: ") + status.detail.trimmed();
                }
                prompts.warning(window_, QStringLiteral("Update Did Not Finish"), text);
                return;
            }
            // The updater is still at work, so its status is left in place, and the window closes
            // once the user has dismissed the message.
            QString text = QStringLiteral("An update is still being applied.\n\nPlease close this copy of ") + name +
                           QStringLiteral(" and wait a few more seconds before reopening.");
            if (!detail.isEmpty()) {
                text += QStringLiteral("\n\nStatus: ") + detail;
            } else if (age && *age > 0.0) {
                text += QStringLiteral("\n\nUpdater heartbeat age: about %1 seconds.").arg(age_whole);
            }
            prompts.information(window_, QStringLiteral("Update In Progress"), text);
            if (window_) {
                window_->close();
            }
            return;
        }
        // Reached by every class not handled above. The paragraphs run from the general statement
        // through the manual fallback to the updater's own details, and the last two are left out
        // when empty.
        pop_into();
        QStringList paragraphs = {QStringLiteral("The previous ") + name +
                                  QStringLiteral(" update did not complete successfully.")};
        if (const QString fallback = manual_update_fallback_text(); !fallback.isEmpty()) {
            paragraphs.append(fallback);
        }
        if (!status.detail.trimmed().isEmpty()) {
            paragraphs.append(QStringLiteral("Details: ") + status.detail.trimmed());
        }
        prompts.warning(window_, QStringLiteral("Update Failed"), paragraphs.join(QStringLiteral("\n\n")));
    } catch (...) {
        log_exception(update_log(), "Kestrava update status notice failed");
    }
}

}  // namespace kestrava
