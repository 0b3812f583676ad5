#include "upd/update_discovery.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <set>

#include "upd/package_names.h"
#include "upd/update_error.h"
#include "upd/update_fetch.h"
#include "upd/version_tokens.h"

namespace upd {

namespace {

long ms(double seconds)
{
    return std::max(1L, static_cast<long>(seconds * 1000.0));
}

bool cancelled(const UpdateCheckOptions& o)
{
    return o.cancel && o.cancel->load();
}

struct IndexAnswer {
    long status = 0;  // 0: no answer
    QString text;
    QString failure;  // why no answer came (connection, certificate, time-out, refused redirect)
    bool cancelled = false;
};

// The index page. An answer too large to read counts as an answer without text.
IndexAnswer get_index(const QString& url, const UpdateCheckOptions& o, const UpdateTrust& trust)
{
    FetchRequest request;
    request.url = url;
    request.user_agent = o.user_agent.isEmpty() ? QString::fromLatin1(DEFAULT_USER_AGENT) : o.user_agent;
    request.timeout_ms = ms(o.timeout_s);
    request.max_body_bytes = MAX_INDEX_BYTES;
    request.cancel = o.cancel;
    IndexAnswer answer;
    FetchResult r;
    try {
        r = fetch_update(request, trust);
    } catch (const UpdateError& e) {
        answer.failure = e.text();  // a redirect away from the update origin
        return answer;
    }
    if (r.too_large) {
        answer.status = 200;
        return answer;
    }
    if (!r.error.isEmpty()) {
        answer.cancelled = r.cancelled || cancelled(o);
        answer.failure = r.error;
        return answer;
    }
    answer.status = r.status == 0 ? 200 : r.status;
    if (answer.status < 200 || answer.status >= 300) {
        return answer;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    answer.text = decoder(QByteArray::fromStdString(r.body));
    return answer;
}

// Whether the index page's status tells anything about the folder: a listing (2xx), or a folder
// that is not listed (a client error such as 403 or 404), whose packages the probes then look
// for. A server error, a request to come back later (408, 429) or a redirect left unfollowed
// says nothing, and the probes would only ask the same failing server again.
bool index_status_tells(long status)
{
    if (status >= 200 && status < 300) {
        return true;
    }
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

// What a probe of a package address learned: the package answers, the server says it is not
// there (a client error), or nothing (a server error, no answer, a refused redirect).
enum class ProbeAnswer { Present, Absent, Unknown };

struct Probe {
    ProbeAnswer answer = ProbeAnswer::Unknown;
    long status = 0;  // the status that came back; 0: none
    QString failure;  // why no status came back
};

Probe probe_of(const FetchResult& r)
{
    if (!r.error.isEmpty()) {
        return {ProbeAnswer::Unknown, 0, r.error};
    }
    const long status = r.status == 0 ? 200 : r.status;
    if (status >= 200 && status < 300) {
        return {ProbeAnswer::Present, status, QString()};
    }
    return {index_status_tells(status) ? ProbeAnswer::Absent : ProbeAnswer::Unknown, status, QString()};
}

// Whether a package answers at `url`, told by status and headers alone: a HEAD, and for servers
// that refuse HEAD a GET that stops before the body.
Probe probe_package(const QString& url, const UpdateCheckOptions& o, double timeout_s, const UpdateTrust& trust)
{
    FetchRequest request;
    request.url = url;
    request.head = true;
    request.user_agent = o.user_agent.isEmpty() ? QString::fromLatin1(DEFAULT_USER_AGENT) : o.user_agent;
    request.timeout_ms = ms(timeout_s);
    request.max_body_bytes = 0;
    request.cancel = o.cancel;
    FetchResult r;
    try {
        r = fetch_update(request, trust);
    } catch (const UpdateError& e) {
        return {ProbeAnswer::Unknown, 0, e.text()};  // a redirect away from the origin
    }
    if (r.error.isEmpty() && (r.status == 403 || r.status == 405)) {
        request.head = false;
        request.max_body_bytes = 64 * 1024;
        request.sink = [](std::string_view) { return false; };  // status known, body unwanted
        try {
            r = fetch_update(request, trust);
        } catch (const UpdateError& e) {
            return {ProbeAnswer::Unknown, 0, e.text()};
        }
    }
    return probe_of(r);
}

// What came back for a probe that told nothing, for the check's message: "HTTP 503", or why no
// status came.
QString unanswered_text(const Probe& probe)
{
    if (probe.status != 0) {
        return QStringLiteral("HTTP %1").arg(probe.status);
    }
    return probe.failure.isEmpty() ? QStringLiteral("no answer") : probe.failure;
}

}  // namespace

std::vector<PackageEntry> parse_available_packages(const QString& index_text, const QString& platform_key,
                                                   const QString& package_prefix)
{
    const QString text = index_text.trimmed();
    const QString prefix = normalize_package_prefix(package_prefix);
    std::map<unsigned long long, PackageEntry> by_version;
    for (const QString& suffix : platform_suffixes(platform_key)) {
        const QRegularExpression re(QRegularExpression::escape(prefix) + QLatin1Char('_') +
                                        QRegularExpression::escape(platform_key) + QStringLiteral("_([0-9]+)") +
                                        QRegularExpression::escape(suffix),
                                    QRegularExpression::CaseInsensitiveOption);
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const QString token = compact_token_from_numeric(it.next().captured(1));
            const unsigned long long value = compact_token_numeric_value(token);
            by_version.try_emplace(value, PackageEntry{value, token, suffix});
        }
    }
    std::vector<PackageEntry> out;
    for (const auto& [value, entry] : by_version) {
        out.push_back(entry);
    }
    return out;
}

QStringList probe_candidate_tokens(const QString& current_version)
{
    const auto [major, minor, patch] = version_parts(current_version);
    QStringList out;
    std::set<QString> seen;
    auto add = [&](unsigned long long a, unsigned long long b, unsigned long long c) {
        const QString token = version_to_compact(QStringLiteral("%1.%2.%3").arg(a).arg(b).arg(c));
        if (seen.insert(token).second) {
            out.append(token);
        }
    };
    for (unsigned long long k = 1; k <= 30; ++k) {
        add(major, minor, patch + k);
    }
    for (unsigned long long j = 1; j <= 5; ++j) {
        for (unsigned long long p = 0; p <= 9; ++p) {
            add(major, minor + j, p);
        }
    }
    for (unsigned long long j = 1; j <= 5; ++j) {
        for (unsigned long long p = 10; p <= 30; ++p) {
            add(major, minor + j, p);
        }
    }
    for (unsigned long long i = 1; i <= 2; ++i) {
        for (unsigned long long m = 0; m <= 2; ++m) {
            for (unsigned long long p = 0; p <= 9; ++p) {
                add(major + i, m, p);
            }
        }
    }
    return out;
}

UpdateCheckResult check_for_update(const UpdateCheckOptions& options, const UpdateTrust& trust)
{
    UpdateCheckOptions o = options;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(1L, o.deadline_ms));
    auto time_left = [&] { return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count(); };

    UpdateCheckResult result;
    result.checked = true;
    result.current_version =
        o.current_version.trimmed().isEmpty() ? QString::fromLatin1(UPDATER_APP_VERSION) : o.current_version.trimmed();
    result.platform_key = o.platform_key.trimmed().toLower();
    if (result.platform_key.isEmpty()) {
        result.platform_key = current_platform_key();
    }
    result.package_prefix = normalize_package_prefix(o.package_prefix);
    result.current_compact = version_to_compact(result.current_version);
    const unsigned long long current_value = compact_token_numeric_value(result.current_compact);
    result.base_url = o.base_url.isEmpty() ? update_base_url(o.base_url_env) : o.base_url;

    // The folder address itself must be usable; a refusal here is a fault of the settings.
    require_update_url(result.base_url, trust);
    const IndexAnswer index = get_index(result.base_url, o, trust);
    const long status = index.status;
    const QString& index_text = index.text;
    if (status == 0) {
        // Nothing answered: the probes would ask the same server. Never "up to date" then.
        result.checked = false;
        result.detail = QStringLiteral("source=index http_status=0");
        result.message = index.cancelled ? QStringLiteral("The update check was cancelled.")
                                         : QStringLiteral("Could not check for updates: the update server could not be "
                                                          "reached.\n\n") +
                                               index.failure;
        return result;
    }
    if (!index_status_tells(status)) {
        result.checked = false;
        result.detail = QStringLiteral("source=index http_status=%1").arg(status);
        result.message = QStringLiteral("Could not check for updates: the update server answered HTTP %1.").arg(status);
        return result;
    }
    std::vector<PackageEntry> packages;
    QString source = QStringLiteral("index");
    if (status >= 200 && status < 300 && !index_text.isEmpty()) {
        packages = parse_available_packages(index_text, result.platform_key, result.package_prefix);
    }
    if (packages.empty()) {
        source = QStringLiteral("probe");
        const double probe_timeout = std::min(o.timeout_s, 2.5);
        const QStringList suffixes = platform_suffixes(result.platform_key);
        int asked = 0;
        bool probes_told = false;
        // A server that fails this many probes in a row is failing them all: asking it for the
        // rest of the candidates (hundreds) would only repeat the failure.
        int unanswered_in_row = 0;
        Probe last_unanswered;
        for (const QString& token : probe_candidate_tokens(result.current_version)) {
            for (const QString& suffix : suffixes) {
                if (cancelled(o) || time_left() <= 0.0 || unanswered_in_row >= MAX_UNANSWERED_PROBES_IN_ROW) {
                    break;
                }
                const QString url =
                    build_package_url(result.platform_key, token, result.base_url, suffix, result.package_prefix);
                const Probe probe = probe_package(url, o, std::min(probe_timeout, time_left()), trust);
                ++asked;
                if (probe.answer == ProbeAnswer::Unknown) {
                    ++unanswered_in_row;
                    last_unanswered = probe;
                    continue;
                }
                probes_told = true;
                unanswered_in_row = 0;
                if (probe.answer == ProbeAnswer::Present) {
                    packages.push_back({compact_token_numeric_value(token), token, suffix});
                    break;
                }
            }
        }
        const bool listed = status >= 200 && status < 300;
        const bool given_up = unanswered_in_row >= MAX_UNANSWERED_PROBES_IN_ROW;
        // A folder that is not listed tells its packages only through probes: when none was
        // answered, or the server stopped answering before every candidate was asked and none was
        // found, nothing is known.
        if (!listed && packages.empty() && (!probes_told || given_up)) {
            result.checked = false;
            result.detail = QStringLiteral("source=probe http_status=%1").arg(status);
            if (cancelled(o)) {
                result.message = QStringLiteral("The update check was cancelled.");
            } else if (asked == 0) {
                result.message = QStringLiteral("Could not check for updates: the update server answered HTTP %1, "
                                                "and no package address could be asked.")
                                     .arg(status);
            } else if (!probes_told) {
                result.message = QStringLiteral("Could not check for updates: the update server answered HTTP %1, "
                                                "and none of the package addresses asked was answered (%2).")
                                     .arg(status)
                                     .arg(unanswered_text(last_unanswered));
            } else {
                result.message = QStringLiteral("Could not check for updates: the update server stopped answering "
                                                "the package addresses asked (%1).")
                                     .arg(unanswered_text(last_unanswered));
            }
            return result;
        }
    }
    result.detail = QStringLiteral("source=%1 http_status=%2").arg(source).arg(status);

    const PackageEntry* newest = nullptr;
    for (const PackageEntry& e : packages) {
        if (e.value > current_value && (!newest || e.value > newest->value)) {
            newest = &e;
        }
    }
    if (!newest) {
        result.message = QStringLiteral("Up to date.");
        return result;
    }
    result.available = true;
    result.latest_compact = newest->token;
    result.latest_version = compact_to_version(newest->token);
    result.latest_suffix = newest->suffix;
    result.latest_filename = build_filename(result.platform_key, newest->token, newest->suffix, result.package_prefix);
    result.package_url =
        build_package_url(result.platform_key, newest->token, result.base_url, newest->suffix, result.package_prefix);
    result.message = QStringLiteral("Update package found.");
    return result;
}

}  // namespace upd
