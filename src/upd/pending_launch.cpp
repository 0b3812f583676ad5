/*
 * Turns the staged update record into a running installer helper. The record is read, its package
 * path checked, and the package handed to a launcher chosen by platform; the status is written
 * only after a launcher reports success. The Windows launchers defined here both answer with the
 * same not-supported result, which carries the package path back.
 */
#include "upd/pending_launch.h"

#include <QFileInfo>

#include "platform/process_launch.h"
#include "upd/package_names.h"
#include "upd/unix_staged_script.h"
#include "upd/update_files.h"

namespace upd {

namespace {

LaunchResult not_supported(const QString& package_path)
{
    LaunchResult r;
    r.message = QString::fromLatin1(NOT_SUPPORTED_MESSAGE);
    r.installer_path = package_path;
    return r;
}

}  // namespace

LaunchResult launch_pending_update_direct(bool prefer_direct)
{
    const PendingUpdate record = read_pending_update();
    if (!record.present) {
        LaunchResult r;
        r.message = QStringLiteral("No pending update is staged.");
        return r;
    }
    const QString package = record.package_path;
    // Checked before any launcher sees the path; a refused one ends here and the record stays as
    // it was.
    if (!is_cached_package_path(package)) {
        LaunchResult r;
        r.message = QString::fromLatin1(VERIFICATION_FAILED_MESSAGE);
        return r;
    }
    const QString root = app_root_dir();
    LaunchResult result;
    if (platform::windows_installer_launch_supported()) {
        if (prefer_direct) {
            result = launch_windows_installer_direct(package, root, record.target_version);
        }
        // The runner is the normal route, and also the fallback when the direct start was
        // preferred but failed.
        if (!prefer_direct || !result.ok) {
            result =
                launch_windows_silent_installer(package, root, record.target_version, platform::current_process_id());
        }
    } else {
        result = launch_unix_staged_script(package, root, platform::current_process_id(), true,
                                           package_prefix_from_ref(package));
    }
    if (result.ok) {
        QString detail = QStringLiteral("Helper launched for ") + QFileInfo(package).fileName() + QLatin1Char('.');
        if (!record.target_version.isEmpty()) {
            detail += QStringLiteral(" Target version: ") + record.target_version;
        }
        write_update_status(QStringLiteral("pending"), QStringLiteral("Launching update helper..."), detail);
        // A smoke-test record is cleared once handed over, so it is not launched again; after a
        // failed launch it stays.
        if (record.smoke_test) {
            clear_pending_update(false);
        }
    }
    return result;
}

LaunchResult launch_windows_installer_direct(const QString& package_path, const QString&, const QString&)
{
    return not_supported(package_path);
}

LaunchResult launch_windows_silent_installer(const QString& package_path, const QString&, const QString&, qint64)
{
    return not_supported(package_path);
}

}  // namespace upd
