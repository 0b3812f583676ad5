#pragma once
// Fetching an update package with its signed envelope from the update origin, verifying both, and
// staging them in the update cache folder for the next launch.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace upd {

inline constexpr std::int64_t MAX_ENVELOPE_BYTES = 16384;
// No package is larger than this, whatever its envelope says.
inline constexpr std::int64_t MAX_PACKAGE_BYTES = 1024LL * 1024 * 1024;
// A package transfer that stays under this speed for this long has stalled and ends. A slow but
// moving link downloads to the end, however long that takes.
inline constexpr long DOWNLOAD_STALL_SECONDS = 30;
inline constexpr long DOWNLOAD_STALL_MIN_BYTES_PER_S = 1024;

struct DownloadOptions {
    double timeout_s = 60.0;  // each connection, and the whole envelope request
    QString user_agent = QStringLiteral("Vantrelisk-Updater/1.0");
    long stall_seconds = DOWNLOAD_STALL_SECONDS;
    long stall_min_bytes_per_s = DOWNLOAD_STALL_MIN_BYTES_PER_S;
    // Set from any thread: the transfer ends within moments and nothing is kept.
    const std::atomic<bool>* cancel = nullptr;
    // On the downloading thread, as package bytes arrive: bytes so far and the signed size.
    std::function<void(std::int64_t received, std::int64_t total)> progress;
};

struct DownloadResult {
    bool ok = false;
    bool cancelled = false;  // ended by the cancel flag, not by a failure
    QString message;
    QString package_path;  // the verified package in the temporary folder
};

struct StagingResult {
    bool ok = false;
    bool cancelled = false;
    QString message;
    QString package_path;  // the staged package
    QString target_version;
    QString package_prefix;
};

// ".exe", ".tar.gz", ".tgz", ".zip" by the address's ending, else ".pkg".
QString download_suffix_from_url(const QString& url);

// The last non-empty component of the address's path; "pending_update" + the temporary file's last
// extension when it has none.
QString package_cache_name(const QString& package_url, const QString& tmp_path);

// `package_prefix` when given, else the prefix in the address's file name; in normal form.
QString staging_package_prefix(const QString& package_url, const QString& package_prefix);

// The envelope first (at most 16 KiB), then the package, capped at its signed size; every address,
// redirects included, must be on the update origin. No deadline bounds the whole package transfer:
// only a stall (options.stall_*) or the cancel flag ends it early. Blocking; safe on any thread.
DownloadResult download_update_package(const QString& package_url, const DownloadOptions& options);
DownloadResult download_update_package(const QString& package_url, double timeout_s = 60.0,
                                       const QString& user_agent = QStringLiteral("Vantrelisk-Updater/1.0"),
                                       const std::atomic<bool>* cancel = nullptr);

// Removes a downloaded package and its envelope from the temporary folder: a download that will
// not be staged.
void discard_download(const DownloadResult& download);

// The files part of staging, after a download: moves package and envelope into the update cache
// folder, records the pending update and writes "pending_next_launch". When the record cannot be
// written the staging fails and the staged files are removed. A failed download is returned as
// it is. Touches the updater's files: call it on the GUI thread.
StagingResult stage_downloaded_package(const DownloadResult& download, const QString& package_url,
                                       const QString& package_prefix, const QString& app_display_name);

// Clears the previous pending update, downloads, then stages (above), all on the calling thread.
StagingResult stage_update_for_next_launch(const QString& package_url, const DownloadOptions& options,
                                           const QString& package_prefix = {},
                                           const QString& app_display_name = QStringLiteral("Vantrelisk"));
StagingResult stage_update_for_next_launch(const QString& package_url, double timeout_s = 60.0,
                                           const QString& package_prefix = {},
                                           const QString& app_display_name = QStringLiteral("Vantrelisk"),
                                           const QString& user_agent = QStringLiteral("Vantrelisk-Updater/1.0"));

}  // namespace upd
