#include "upd/one_step_update.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/process_launch.h"
#include "shared/app_logging.h"
#include "shared/data_paths.h"
#include "upd/package_names.h"
#include "upd/pending_launch.h"
#include "upd/unix_staged_script.h"
#include "upd/update_cleanup.h"
#include "upd/update_download.h"
#include "upd/update_error.h"
#include "upd/update_files.h"
#include "upd/update_trust.h"

namespace upd {

namespace {

const auto& log()
{
    static const auto logger = shared::get_logger("upd.staged_updater");
    return logger;
}

// The platform's helper: the PowerShell runner on Windows, the staged script elsewhere.
LaunchResult hand_over(const QString& package, const QString& root, const QString& target_version, bool restart,
                       const QString& prefix)
{
    if (platform::windows_installer_launch_supported()) {
        return launch_windows_silent_installer(package, root, target_version, platform::current_process_id());
    }
    LaunchResult r = launch_unix_staged_script(package, root, platform::current_process_id(), restart, prefix);
    r.installer_path = package;
    r.target_version = target_version;
    return r;
}

}  // namespace

OneStepResult stage_update_from_url(const QString& package_url, double timeout_s, bool restart,
                                    const QString& package_prefix, const QString& app_display_name,
                                    const QString& user_agent)
{
    OneStepResult result;
    log()->info("Stage update requested: url={} restart={}", package_url.trimmed().toStdString(), restart);
    const QString prefix = normalize_package_prefix(
        package_prefix.trimmed().isEmpty() ? package_prefix_from_ref(package_url) : package_prefix);
    try {
        cleanup_stale_update_artifacts();
    } catch (const std::exception& e) {
        log()->debug("Pre-stage stale update artifact cleanup failed: {}", e.what());
    }
    try {
        cleanup_local_update_archives({}, prefix);
    } catch (const std::exception& e) {
        log()->debug("Pre-stage local update archive cleanup failed: {}", e.what());
    }
    const DownloadResult download = download_update_package(package_url, timeout_s, user_agent);
    if (!download.ok) {
        log()->warn("Stage update aborted during download: {}", download.message.toStdString());
        result.message = download.message;
        return result;
    }
    // The helper checks the package again under its signed name, inside the update cache.
    const QString package = QDir(update_cache_dir()).filePath(package_cache_name(package_url, download.package_path));
    QFile::remove(package);
    QFile::remove(metadata_path(package));
    if (!QFile::rename(download.package_path, package) ||
        !QFile::rename(metadata_path(download.package_path), metadata_path(package))) {
        QFile::remove(download.package_path);
        QFile::remove(metadata_path(download.package_path));
        QFile::remove(package);
        result.message = QStringLiteral("Could not stage update package: ") +
                         kind_and_text(UpdateErrorKind::FileSystem, QStringLiteral("cannot move the package."));
        return result;
    }
    write_update_status(QStringLiteral("pending"), QStringLiteral("Update staged. Waiting for app shutdown."));
    const QString target_version = version_from_package_ref(package_url, prefix);
    log()->info("Update staged locally: package={}", package.toStdString());
    const LaunchResult launch = hand_over(package, app_root_dir(), target_version, restart, prefix);
    if (!launch.ok) {
        log()->warn("Stage update launch failed: {}", launch.message.toStdString());
        write_update_status(QStringLiteral("failed"), QStringLiteral("Update failed."), launch.message);
        QFile::remove(package);
        result.message = launch.message;
        return result;
    }
    const QString detail_path =
        !launch.log_path.trimmed().isEmpty() ? launch.log_path.trimmed() : launch.script_path.trimmed();
    const QString version =
        launch.target_version.trimmed().isEmpty() ? target_version : launch.target_version.trimmed();
    if (!detail_path.isEmpty()) {
        QString detail = QStringLiteral("Installer launched. Log: ") + detail_path;
        if (!launch.runner_log_path.trimmed().isEmpty()) {
            detail += QStringLiteral(" | Runner: ") + launch.runner_log_path.trimmed();
        }
        if (!version.isEmpty()) {
            detail += QStringLiteral(" | Target version: ") + version;
        }
        write_update_status(QStringLiteral("pending"), QStringLiteral("Update staged. Waiting for app shutdown."),
                            detail);
    }
    log()->info("Staged updater launched successfully: script={} log={} target_version={}",
                launch.script_path.toStdString(), launch.log_path.toStdString(), version.toStdString());
    result.ok = true;
    result.message = QStringLiteral("Update downloaded and staged. ") + app_display_name +
                     QStringLiteral(" will close to apply update.");
    result.package_path = package;
    result.script_path = launch.script_path;
    result.runner_log_path = launch.runner_log_path;
    result.detail = detail_path;
    result.target_version = version;
    result.package_prefix = prefix;
    return result;
}

LaunchResult launch_staged_update(const QString& package_path, bool restart)
{
    const QString package = package_path.trimmed();
    if (package.isEmpty() || !QFileInfo::exists(package)) {
        LaunchResult r;
        r.message = QStringLiteral("Update package file not found.");
        return r;
    }
    const QString root = app_root_dir();
    log()->info("Launching staged update: package={} target_root={} parent_pid={} restart={}", package.toStdString(),
                root.toStdString(), platform::current_process_id(), restart);
    try {
        return hand_over(package, root, {}, restart, package_prefix_from_ref(package));
    } catch (const std::exception& e) {
        log()->error("Failed to launch staged updater: {}", e.what());
        LaunchResult r;
        r.message = QStringLiteral("Failed to launch updater: ") +
                    kind_and_text(UpdateErrorKind::Other, QString::fromUtf8(e.what()));
        return r;
    }
}

SmokeResult stage_local_update_smoke(const QString& package_path, const QString& package_prefix,
                                     const QString& app_display_name)
{
    SmokeResult result;
    QString source;
    try {
        source = shared::expand_user(package_path.trimmed());
    } catch (const std::exception&) {
        source = package_path.trimmed();
    }
    const QFileInfo info(source);
    source = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    if (!QFileInfo(source).isFile()) {
        result.message = QStringLiteral("Installer package not found:\n") + source;
        return result;
    }
    if (QFileInfo(source).suffix().toLower() != QLatin1String("exe")) {
        result.message =
            QStringLiteral("Windows smoke tests require a .exe installer:\n") + QFileInfo(source).fileName();
        return result;
    }
    const QString prefix =
        normalize_package_prefix(package_prefix.trimmed().isEmpty() ? package_prefix_from_ref(source) : package_prefix);
    const QString target = QDir(update_cache_dir()).filePath(QFileInfo(source).fileName());
    if (QFileInfo(target).canonicalFilePath() == source) {
        result.message =
            QStringLiteral("Could not stage smoke-test installer: ") +
            kind_and_text(UpdateErrorKind::BadValue, QStringLiteral("the installer is already the staged file."));
        return result;
    }
    clear_pending_update(true);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
        result.message = QStringLiteral("Could not stage smoke-test installer: ") +
                         kind_and_text(UpdateErrorKind::FileSystem, QStringLiteral("cannot copy ") + source);
        return result;
    }
    write_pending_update(target, source, {}, prefix, true);
    write_update_status(
        QStringLiteral("pending_next_launch"), QStringLiteral("Update smoke test ready for next launch."),
        QStringLiteral("Package: ") + target + QStringLiteral(" | Smoke test | App: ") + app_display_name);
    result.ok = true;
    result.message = QStringLiteral("Smoke-test installer staged. It will be offered next time ") + app_display_name +
                     QStringLiteral(" opens.");
    result.package_path = target;
    result.package_prefix = prefix;
    return result;
}

}  // namespace upd
