#pragma once
// One-call entry points: download a package and hand it over at once, hand over a package already
// on disk, or stage a local Windows installer as a smoke test for the start-up install path.
#include <QString>

#include "upd/launch_result.h"

namespace upd {

struct OneStepResult {
    bool ok = false;
    QString message;
    QString package_path;
    QString script_path;
    QString runner_log_path;
    QString detail;
    QString target_version;
    QString package_prefix;
};

// Sweeps old artifacts, downloads and verifies the package, keeps it in the update cache under its
// signed name and hands it to the platform's installer helper, which waits for this process.
OneStepResult stage_update_from_url(const QString& package_url, double timeout_s = 60.0, bool restart = true,
                                    const QString& package_prefix = {},
                                    const QString& app_display_name = QStringLiteral("Vantrelisk"),
                                    const QString& user_agent = QStringLiteral("Vantrelisk-Updater/1.0"));

// Hands a package already in the update cache to the platform's installer helper.
LaunchResult launch_staged_update(const QString& package_path, bool restart = true);

struct SmokeResult {
    bool ok = false;
    QString message;
    QString package_path;
    QString package_prefix;
};

// Copies a local ".exe" installer into the update cache and records it as a smoke-test update.
SmokeResult stage_local_update_smoke(const QString& package_path, const QString& package_prefix = {},
                                     const QString& app_display_name = QStringLiteral("Vantrelisk"));

}  // namespace upd
