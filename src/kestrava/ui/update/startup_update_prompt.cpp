/*
 * Settles at start-up what becomes of a staged update: leave it to an installer already at work,
 * drop it, or offer it and hand it to the launcher. The checks run from cheapest answer to the
 * user's question, and each early exit returns true so that start-up goes on. The installer status
 * is read once at the top, because both paths that drop the staged update need it to decide
 * whether the status goes too. After a successful launch the windows are closed and the
 * application is told to quit.
 */
#include "kestrava/ui/update/startup_update_prompt.h"

#include <QApplication>

#include "kestrava/update/update_log.h"
#include "kestrava/update/update_status_class.h"
#include "kestrava/ui/update/update_prompts.h"
#include "kestrava/update/update_workflow_config.h"
#include "upd/update_files.h"
#include "upd/update_trust.h"
#include "upd/version_tokens.h"

namespace kestrava {

namespace {

// A dropped pending update takes its status along, unless that status is a failure (or a stalled
// installation) that the main window's status notice has yet to report: an installer that failed
// often leaves no package behind, and its failure must still reach the user.
void drop_status_unless_reported(const upd::UpdateStatus& status)
{
    // The status stays on disk here, so UpdateCoordinator::show_update_status_notice_if_needed can
    // read it after the main window is up.
    if (update_status_needs_notice(status)) {
        update_log()->info("Keeping the Kestrava update status for the start-up notice: {} | {}",
                           status.status.toStdString(), status.detail.toStdString());
        return;
    }
    upd::pop_update_status();
}

}  // namespace

bool prompt_pending_update_startup(QWidget* parent)
{
    const UpdateWorkflowConfig config = update_workflow_config();
    upd::set_installed_application({config.package_prefix, config.app_version});

    const upd::UpdateStatus status = upd::read_update_status();
    if (status.present) {
        // Trimmed and lower-cased, so " Running " matches too. A stale status does not count as a
        // live installer and falls through to the offer below.
        const QString state = status.status.trimmed().toLower();
        if ((state == QLatin1String("running") || state == QLatin1String("pending")) &&
            !upd::is_update_status_stale(status)) {
            update_log()->info(
                "Skipping Kestrava pending update prompt because installer is already active: {} | {} | {}",
                status.status.toStdString(), status.message.toStdString(), status.detail.toStdString());
            return true;
        }
    }
    const upd::PendingUpdate record = upd::read_pending_update();
    if (!record.present) {
        return true;
    }
    const QString package_path = record.package_path.trimmed();
    const QString target_version = record.target_version.trimmed();
    // Zero or more means the target is already installed: with 2.4.0 running, a staged 2.4.0 or
    // 2.3.0 is dropped. An empty target cannot be compared and goes on to the package check.
    if (!target_version.isEmpty() && upd::compare_versions(config.app_version, target_version) >= 0) {
        upd::clear_pending_update(true);
        drop_status_unless_reported(status);
        return true;
    }
    // Only one of our own packages inside the update cache is ever offered.
    if (!upd::is_cached_package_path(package_path)) {
        update_log()->warn("Clearing pending Kestrava update because package is missing: {}",
                           package_path.toStdString());
        upd::clear_pending_update(false);
        drop_status_unless_reported(status);
        return true;
    }
    QString text = QStringLiteral("A ") + config.app_display_name + QStringLiteral(" update is ready to install.");
    if (!target_version.isEmpty()) {
        text += QStringLiteral("\n\nTarget version: ") + target_version;
    }
    text += QStringLiteral("\n\nInstall it now? The app will close while the installer runs.");
    const UpdatePrompts prompts = update_prompts();
    if (!prompts.choice(parent, QStringLiteral("Update Ready"), text, QStringLiteral("Install Now"),
                        QStringLiteral("Later"))) {
        // "Later" clears nothing, so the staged update can be offered again at the next start.
        return true;
    }
    upd::LaunchResult result;
    try {
        result = config.launch_pending();
    } catch (...) {
        log_exception(update_log(), "Kestrava pending update launch failed");
        // The message is still empty after an exception, so the warning below uses its general
        // text.
        result.ok = false;
    }
    if (!result.ok) {
        prompts.warning(parent, QStringLiteral("Update Failed"),
                        result.message.trimmed().isEmpty() ? QStringLiteral("Could not launch the update installer.")
                                                           : result.message);
        return true;
    }
    // Closing the windows and quitting have separate try blocks, so an exception from a window's
    // closing does not keep quit() from being called. The result is false in either case, because
    // the installer has started by now.
    if (QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        try {
            QApplication::closeAllWindows();
        } catch (...) {
            log_exception(update_log(), "Closing the windows for the update installer failed");
        }
        try {
            app->quit();
        } catch (...) {
            log_exception(update_log(), "Quitting for the update installer failed");
        }
    }
    return false;
}

}  // namespace kestrava
