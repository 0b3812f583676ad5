#pragma once
// What the updater keeps across restarts: the pending update record (which package is staged for
// the next launch) and the update status file (what the last or running installation reports),
// with their places in the data folder. Every call works on what is on disk at that moment.
#include <QString>

#include <optional>

#include "base/json.h"

namespace upd {

inline constexpr char STATUS_FILE_NAME[] = ".vt_update_status.txt";
inline constexpr char INSTALLER_LOG_FILE_NAME[] = "desktop_installer.log";
inline constexpr char RUNNER_LOG_FILE_NAME[] = "desktop_update_runner.log";
inline constexpr char PENDING_UPDATE_FILE_NAME[] = "pending_update.json";
inline constexpr char UPDATE_CACHE_DIR_NAME[] = "updates";
inline constexpr int STALE_IN_PROGRESS_SECONDS = 300;
// A status stamped further ahead than this was not written by a clock we can trust.
inline constexpr double FUTURE_STAMP_TOLERANCE_SECONDS = 60.0;

// Empty `target_root`: the data folder (the legacy status file: the program folder).
QString status_file_path(const QString& target_root = {});
QString legacy_status_file_path(const QString& target_root = {});
QString installer_log_path(const QString& target_root = {});
QString runner_log_path(const QString& target_root = {});
QString pending_update_path();
// Created with its parents on every call; a failure to create it is passed over.
QString update_cache_dir();

struct PendingUpdate {
    QString package_path;
    QString package_url;
    QString target_version;
    QString package_prefix;
    QString created_at_epoch;
    bool smoke_test = false;

    bool present = false;  // false: no record (missing, unreadable, not an object)
    Json raw;              // the object as read

    static PendingUpdate from_dict(const Json& object);
    Json to_dict() const;  // the six members, sorted by key
};

PendingUpdate read_pending_update();

// Deletes the record and, with `remove_package`, the package it names (with its envelope) when
// that is one of our packages inside the update cache folder. Returns the record as it was.
PendingUpdate clear_pending_update(bool remove_package = false);

struct PendingWriteResult {
    bool ok = false;
    QString message;  // on failure
    PendingUpdate record;
};

// Checks the package (release-install check), then writes the record atomically. Fails when the
// check refuses or the file cannot be written; an earlier record then stays as it was.
PendingWriteResult write_pending_update(const QString& package_path, const QString& package_url,
                                        const QString& target_version = {}, const QString& package_prefix = {},
                                        bool smoke_test = false);

// True when `path` names a regular file (not a link) directly inside the update cache folder,
// whose name is a package name of `package_prefix` (empty: the installed application's).
bool is_cached_package_path(const QString& path, const QString& package_prefix = {});

struct UpdateStatus {
    bool present = false;
    QString status;
    QString message;
    QString detail;
    QString updated_at_epoch;  // six digits after the point; empty when there is no stamp
};

// Four lines: status, message, detail (line breaks written as blanks), stamp. Replaces the file's
// content; the folder is not created. Returns whether the file was written.
bool write_update_status(const QString& status, const QString& message, const QString& detail = {},
                         std::optional<double> updated_at_epoch = std::nullopt, const QString& target_root = {});

UpdateStatus read_update_status(const QString& target_root = {});

// Seconds since the stamp (0 for one in the future); nothing without a usable stamp.
std::optional<double> update_status_age_seconds(const UpdateStatus& status, std::optional<double> now = std::nullopt);

// Age at or past the limit (whole seconds, at least 1), or a stamp more than a minute ahead.
bool is_update_status_stale(const UpdateStatus& status, double stale_after_seconds = STALE_IN_PROGRESS_SECONDS,
                            std::optional<double> now = std::nullopt);

// Reads the status, deletes it (and, without a folder, the legacy copy) and sweeps old artifacts.
UpdateStatus pop_update_status(const QString& target_root = {});

// Seconds since the epoch, with fractions.
double now_epoch_seconds();

// "1700000000.123457": six digits after the point.
QString format_epoch(double seconds);

}  // namespace upd
