#pragma once
// Best-effort sweeps of the updater's leftovers: old temporary files and folders it made, and old
// package files of our own product lying directly in the program folder. Links are never followed.
#include <QString>

namespace upd {

inline constexpr int DEFAULT_STALE_SECONDS = 21600;

struct StaleSweepResult {
    int removed_files = 0;
    int removed_dirs = 0;
    int failed = 0;
};

struct ArchiveSweepResult {
    int removed = 0;
    int failed = 0;
};

// Removes entries of the temporary folder (`temp_dir`, empty: the system's) whose lower-cased name
// begins with "vt_update_" or "vt_stage_update_" and whose modification time is at least
// `older_than_seconds` old. A link is removed as a link, never followed.
StaleSweepResult cleanup_stale_update_artifacts(int older_than_seconds = DEFAULT_STALE_SECONDS,
                                                const QString& temp_dir = {});

// Deletes regular files (not links) directly in `target_root` whose whole name is a package name
// of `package_prefix` (empty: the installed application's). Without a `target_root` the program
// folder is swept, and only in the packaged build: a development run's folder is the source tree.
ArchiveSweepResult cleanup_local_update_archives(const QString& target_root = {}, const QString& package_prefix = {});

}  // namespace upd
