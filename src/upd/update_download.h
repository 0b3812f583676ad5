#pragma once
// Fetching an update package with its signed envelope from the update origin, verifying both, and
// staging them in the update cache folder for the next launch. Blocking, on the calling thread.
#include <QString>

#include <atomic>
#include <cstdint>

namespace upd {

inline constexpr std::int64_t MAX_ENVELOPE_BYTES = 16384;
// No package is larger than this, whatever its envelope says.
inline constexpr std::int64_t MAX_PACKAGE_BYTES = 1024LL * 1024 * 1024;

struct DownloadResult {
    bool ok = false;
    QString message;
    QString package_path;  // the verified package in the temporary folder
};

struct StagingResult {
    bool ok = false;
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

// The envelope first (at most 16 KiB), then the package, capped at its signed size; every address,
// redirects included, must be on the update origin. `timeout_s` bounds the whole download.
DownloadResult download_update_package(const QString& package_url, double timeout_s = 60.0,
                                       const QString& user_agent = QStringLiteral("Vantrelisk-Updater/1.0"),
                                       const std::atomic<bool>* cancel = nullptr);

// Clears the previous pending update, downloads, moves package and envelope into the update cache
// folder, records the pending update and writes "pending_next_launch". When the record cannot be
// written the staging fails and the staged files are removed.
StagingResult stage_update_for_next_launch(const QString& package_url, double timeout_s = 60.0,
                                           const QString& package_prefix = {},
                                           const QString& app_display_name = QStringLiteral("Vantrelisk"),
                                           const QString& user_agent = QStringLiteral("Vantrelisk-Updater/1.0"));

}  // namespace upd
