#pragma once
// Does the update folder offer a newer package for this platform? The folder's index page is read
// first; only when it names no package of this platform and prefix are candidate addresses
// probed. Blocking: runs on the check worker's thread, never the GUI thread.
#include <QString>

#include <atomic>
#include <vector>

#include "upd/update_trust.h"

namespace upd {

inline constexpr char DEFAULT_USER_AGENT[] = "Vantrelisk-Updater/1.0";
// The index page is read up to this size; a larger answer counts as no answer.
inline constexpr std::size_t MAX_INDEX_BYTES = 1024 * 1024;
// The whole check ends by then, whatever the server does.
inline constexpr long CHECK_DEADLINE_MS = 60000;
// Probes stop after this many in a row that got no answer telling anything (a server error, no
// answer at all, a refused redirect).
inline constexpr int MAX_UNANSWERED_PROBES_IN_ROW = 3;

struct UpdateCheckOptions {
    QString current_version;  // empty: the updater's own version
    QString platform_key;     // empty: the running build's
    QString package_prefix = QStringLiteral("vt");
    QString base_url;  // empty: the variable named by base_url_env, else the build's folder
    QString base_url_env = QStringLiteral("VT_UPDATES_BASE_URL");
    QString user_agent = QString::fromLatin1(DEFAULT_USER_AGENT);
    double timeout_s = 3.0;
    long deadline_ms = CHECK_DEADLINE_MS;
    const std::atomic<bool>* cancel = nullptr;  // set from any thread: no further request is made
};

struct UpdateCheckResult {
    bool checked = false;
    bool available = false;
    QString current_version;
    QString current_compact;
    QString latest_compact;
    QString latest_version;
    QString latest_filename;
    QString latest_suffix;
    QString package_url;
    QString platform_key;
    QString base_url;
    QString package_prefix;
    QString message;
    QString detail;
};

struct PackageEntry {
    unsigned long long value = 0;
    QString token;
    QString suffix;
    bool operator==(const PackageEntry&) const = default;
};

// Package names of this platform and prefix anywhere in an index page, one entry per version
// (the platform's first suffix, then the first occurrence, wins), ascending.
std::vector<PackageEntry> parse_available_packages(const QString& index_text, const QString& platform_key,
                                                   const QString& package_prefix = QStringLiteral("vt"));

// The candidate tokens probed after `current_version`, in order, each once.
QStringList probe_candidate_tokens(const QString& current_version);

// Throws UpdateError when the folder address cannot be used (no scheme, outside the update origin).
// When the index request gets no answer at all (connection refused, untrusted certificate,
// time-out, cancel) or an answer that says nothing about the folder (a server error such as 503,
// 408, 429), nothing is probed and the result has `checked` false and the reason in `message`: a
// server that cannot be reached or fails never reads as "up to date". A folder that is not
// listed (403, 404) is probed, until MAX_UNANSWERED_PROBES_IN_ROW probes in a row told nothing;
// a check whose probes then found nothing has `checked` false too, its message saying what came
// back.
UpdateCheckResult check_for_update(const UpdateCheckOptions& options,
                                   const UpdateTrust& trust = current_update_trust());

}  // namespace upd
