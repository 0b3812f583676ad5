#pragma once
// The Unix hand-over: a bash script, started detached, that waits for the program to exit, checks
// and unpacks the archive package into the program folder, removes old package files there,
// optionally starts the program again, and reports each stage in the update status file.
#include <QString>
#include <QStringList>

#include "upd/launch_result.h"

namespace upd {

inline constexpr int STATUS_HEARTBEAT_SECONDS = 10;
inline constexpr int UPDATE_WAIT_TIMEOUT_SECONDS = 180;

struct UnixScriptSettings {
    qint64 parent_pid = 0;
    QString package;             // the staged archive
    QString app_root;            // where its files go
    QString status_file;         // the data folder's status file, which the next start reads
    QStringList restart_tokens;  // empty: the program is not started again
    QString package_prefix;      // normal form; names the workspace and the old packages swept
    QString expected_sha256;     // the signed digest, checked again right before unpacking
    int heartbeat_seconds = STATUS_HEARTBEAT_SECONDS;
    int wait_timeout = UPDATE_WAIT_TIMEOUT_SECONDS;
};

// The script's full text.
QString unix_staged_script_text(const UnixScriptSettings& settings);

// Verifies the package (release-install check), writes the script into the temporary folder
// ("vt_stage_update_*.sh", owner-only) and starts it detached. The status goes to the data
// folder's status file.
LaunchResult launch_unix_staged_script(const QString& package_path, const QString& target_root, qint64 parent_pid,
                                       bool restart, const QString& package_prefix = QStringLiteral("vt"));

}  // namespace upd
