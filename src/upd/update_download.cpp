/*
 * Downloads an update package and its signature envelope, verifies the package, and moves both
 * into the update cache as the pending update for the next launch. Downloading and staging are
 * separate steps joined by DownloadResult: on success its package_path names a temporary file that
 * the receiver passes to stage_downloaded_package or removes with discard_download. The envelope
 * lies beside the package under the name metadata_path gives, so moves and removals have to handle
 * the two as a pair. Failures during the transfer come back as a message in the result, not as an
 * exception.
 */
#include "upd/update_download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>

#include "base/json_io.h"
#include "shared/app_logging.h"
#include "upd/package_names.h"
#include "upd/update_error.h"
#include "upd/update_fetch.h"
#include "upd/update_files.h"
#include "upd/update_trust.h"

namespace upd {

namespace {

const auto& log()
{
    static const auto logger = shared::get_logger("upd.staged_updater");
    return logger;
}

// An empty path is skipped, so cleanup can name a file that was never created. The outcome of the
// removal is ignored.
void remove_quietly(const QString& path)
{
    if (!path.isEmpty()) {
        QFile::remove(path);
    }
}

// Thrown inside the download when its cancel flag is seen; never leaves it.
struct DownloadCancelled {};

// An error text from the fetch takes precedence over the status; without one the status becomes
// the message, for example "HTTP Error 404".
UpdateError http_error(const FetchResult& r)
{
    if (!r.error.isEmpty()) {
        return UpdateError(UpdateErrorKind::NoAnswer, r.error);
    }
    return UpdateError(UpdateErrorKind::HttpStatus, QStringLiteral("HTTP Error %1").arg(r.status));
}

}  // namespace

QString download_suffix_from_url(const QString& url)
{
    // The end of the whole address is compared, query included: "a.zip?x=1" matches nothing and
    // gets ".pkg", while "A.TAR.GZ" gives ".tar.gz".
    const QString lower = url.trimmed().toLower();
    for (const char* suffix : {".exe", ".tar.gz", ".tgz", ".zip"}) {
        if (lower.endsWith(QLatin1String(suffix))) {
            return QString::fromLatin1(suffix);
        }
    }
    return QStringLiteral(".pkg");
}

QString package_cache_name(const QString& package_url, const QString& tmp_path)
{
    // The query is not part of the path, so "a.zip?x=1" is cached as "a.zip". Only an address
    // without a path segment falls back to the temporary file's suffix, which is the part after
    // the last dot: "x.tar.gz" gives "pending_update.gz".
    const QStringList parts = QUrl(package_url.trimmed()).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        return parts.last();
    }
    const QString suffix = QFileInfo(tmp_path).suffix();
    return QStringLiteral("pending_update") + (suffix.isEmpty() ? QStringLiteral(".pkg") : QLatin1Char('.') + suffix);
}

QString staging_package_prefix(const QString& package_url, const QString& package_prefix)
{
    // A blank prefix is replaced by one taken from the package address; both cases pass through
    // the same normalization.
    return normalize_package_prefix(package_prefix.trimmed().isEmpty() ? package_prefix_from_ref(package_url)
                                                                       : package_prefix);
}

DownloadResult download_update_package(const QString& package_url, double timeout_s, const QString& user_agent,
                                       const std::atomic<bool>* cancel)
{
    DownloadOptions options;
    options.timeout_s = timeout_s;
    options.user_agent = user_agent;
    options.cancel = cancel;
    return download_update_package(package_url, options);
}

DownloadResult download_update_package(const QString& package_url, const DownloadOptions& options)
{
    DownloadResult result;
    const QString url = package_url.trimmed();
    if (url.isEmpty()) {
        result.message = QStringLiteral("No package URL provided.");
        return result;
    }
    const UpdateTrust trust = current_update_trust();
    try {
        require_update_url(url, trust);
    } catch (const UpdateError& e) {
        result.message = e.text();
        return result;
    }

    // The name begins with "vt_update_", one of the beginnings cleanup_stale_update_artifacts
    // looks for, so a file left by an interrupted run can be swept once it is old enough. Qt
    // replaces the X's to make the name unique.
    QTemporaryFile tmp(
        QDir(QDir::tempPath()).filePath(QStringLiteral("vt_update_pkg_XXXXXX") + download_suffix_from_url(url)));
    // Without this the destructor would delete the file on return, and package_path would name
    // nothing.
    tmp.setAutoRemove(false);
    // This failure leaves the function as an UpdateError, while those inside the try block below
    // are turned into a message in the result.
    if (!tmp.open()) {
        throw UpdateError(UpdateErrorKind::FileSystem, tmp.errorString());
    }
    const QString tmp_path = QFileInfo(tmp.fileName()).absoluteFilePath();
    // Closed but kept on disk: the name stays taken while the envelope is fetched, and the package
    // is later written by reopening the path.
    tmp.close();
    const QString agent = options.user_agent.trimmed().isEmpty() ? QStringLiteral("Vantrelisk-Updater/1.0")
                                                                 : options.user_agent.trimmed();
    log()->info("Downloading update package: url={} dst={}", url.toStdString(), tmp_path.toStdString());

    const long timeout_ms = std::max(1L, static_cast<long>(options.timeout_s * 1000.0));
    // Runs before an answer's errors are judged, so that a cancel is reported as a cancel and not
    // as a failed download. With a null answer only the caller's flag is looked at.
    auto stop_if_cancelled = [&](const FetchResult* answer) {
        if ((answer && answer->cancelled) || (options.cancel && options.cancel->load())) {
            throw DownloadCancelled{};
        }
    };
    QString envelope_path;
    try {
        // The envelope first: its signed size caps the package.
        FetchRequest meta;
        meta.url = url + QStringLiteral(".sig.json");
        meta.user_agent = agent;
        meta.timeout_ms = timeout_ms;
        meta.max_body_bytes = MAX_ENVELOPE_BYTES;
        meta.cancel = options.cancel;
        const FetchResult envelope_answer = fetch_update(meta, trust);
        stop_if_cancelled(&envelope_answer);
        if (envelope_answer.too_large) {
            throw refusal("Update signature metadata is oversized.");
        }
        if (!envelope_answer.ok()) {
            throw http_error(envelope_answer);
        }
        const Json envelope = base::parse_json_text(envelope_answer.body);
        // The size can only lower the limit: 5000 caps the transfer at 5000 bytes, while a value
        // above MAX_PACKAGE_BYTES, a negative one or a missing one leaves the maximum in force.
        // Nothing is verified yet at this point; the number serves as a limit, and verify_package
        // judges the finished file.
        std::int64_t cap = MAX_PACKAGE_BYTES;
        if (envelope.is_object() && envelope.contains("payload") && envelope["payload"].is_object()) {
            const Json& size = envelope["payload"].value("size", Json());
            if (size.is_number_integer() && size.get<std::int64_t>() >= 0) {
                cap = std::min(cap, size.get<std::int64_t>());
            }
        }

        QFile out(tmp_path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw UpdateError(UpdateErrorKind::FileSystem, out.errorString());
        }
        bool write_failed = false;
        std::int64_t received = 0;
        FetchRequest get;
        get.url = url;
        get.user_agent = agent;
        // No whole-transfer deadline: a slow link still gets there; a stalled one ends.
        get.timeout_ms = 0;
        get.connect_timeout_ms = timeout_ms;
        get.stall_timeout_ms = std::max(1L, options.stall_seconds) * 1000;
        get.stall_min_bytes_per_s = std::max(1L, options.stall_min_bytes_per_s);
        get.max_body_bytes = static_cast<std::size_t>(cap);
        get.cancel = options.cancel;
        // Pieces go straight to disk, so the package is never held in memory whole. A short write
        // returns false to stop the transfer and is remembered in write_failed. The second
        // progress argument is the cap, which is the package's size only when the envelope gave a
        // usable one.
        get.sink = [&](std::string_view piece) {
            write_failed =
                out.write(piece.data(), static_cast<qint64>(piece.size())) != static_cast<qint64>(piece.size());
            received += static_cast<std::int64_t>(piece.size());
            if (options.progress && !write_failed) {
                options.progress(received, cap);
            }
            return !write_failed;
        };
        // Empties the file and resets the counter together, so that content and reported progress
        // both begin again from zero.
        get.discard = [&] {
            out.resize(0);
            out.seek(0);
            received = 0;
        };
        const FetchResult package_answer = fetch_update(get, trust);
        // Closing flushes buffered data and has to come before verify_package, which opens the
        // file by its path.
        out.close();
        stop_if_cancelled(&package_answer);
        // Tested before the answer itself, because a sink that returned false also ends the
        // transfer early, and the cause would then be reported as a network failure.
        if (write_failed) {
            throw UpdateError(UpdateErrorKind::FileSystem, out.errorString());
        }
        if (package_answer.too_large) {
            throw refusal("Update package length mismatch.");
        }
        if (!package_answer.ok()) {
            throw http_error(package_answer);
        }
        // The temporary file has a random name, so the name to verify against is taken from the
        // address.
        const QString expected_name = QUrl(url).path().section(QLatin1Char('/'), -1);
        verify_package(tmp_path, envelope, expected_name, trust);
        // Catches a cancel that arrived during verification. This is the last look at the flag: a
        // later cancel no longer stops the download from succeeding.
        stop_if_cancelled(nullptr);

        // Set only now, so that the handlers below skip the envelope when it was never written.
        // The bytes are saved as received, not as a new rendering of the parsed JSON.
        envelope_path = metadata_path(tmp_path);
        QFile meta_out(envelope_path);
        const QByteArray bytes = QByteArray::fromStdString(envelope_answer.body);
        if (!meta_out.open(QIODevice::WriteOnly | QIODevice::Truncate) || meta_out.write(bytes) != bytes.size()) {
            throw UpdateError(UpdateErrorKind::FileSystem, meta_out.errorString());
        }
        meta_out.close();
    } catch (const DownloadCancelled&) {
        remove_quietly(tmp_path);
        remove_quietly(envelope_path);
        log()->info("Update package download cancelled: url={}", url.toStdString());
        result.cancelled = true;
        result.message = QStringLiteral("Download cancelled.");
        return result;
    } catch (...) {
        const QString failure = error_kind_and_text(std::current_exception());
        remove_quietly(tmp_path);
        remove_quietly(envelope_path);
        log()->warn("Update package download failed: url={} error={}", url.toStdString(), failure.toStdString());
        result.message = QStringLiteral("Download failed: ") + failure;
        return result;
    }
    log()->info("Update package download complete: dst={}", tmp_path.toStdString());
    result.ok = true;
    result.message = QStringLiteral("Update package downloaded.");
    result.package_path = tmp_path;
    return result;
}

void discard_download(const DownloadResult& download)
{
    // A failed or cancelled download has an empty path and needs no cleanup here, since
    // download_update_package already removed its files.
    if (!download.package_path.isEmpty()) {
        remove_quietly(download.package_path);
        remove_quietly(metadata_path(download.package_path));
    }
}

StagingResult stage_update_for_next_launch(const QString& package_url, double timeout_s, const QString& package_prefix,
                                           const QString& app_display_name, const QString& user_agent)
{
    DownloadOptions options;
    options.timeout_s = timeout_s;
    options.user_agent = user_agent;
    return stage_update_for_next_launch(package_url, options, package_prefix, app_display_name);
}

StagingResult stage_update_for_next_launch(const QString& package_url, const DownloadOptions& options,
                                           const QString& package_prefix, const QString& app_display_name)
{
    // Runs before the download, so a download that then fails or is cancelled does not restore
    // what was pending earlier.
    clear_pending_update(true);
    return stage_downloaded_package(download_update_package(package_url, options), package_url, package_prefix,
                                    app_display_name);
}

StagingResult stage_downloaded_package(const DownloadResult& download, const QString& package_url,
                                       const QString& package_prefix, const QString& app_display_name)
{
    StagingResult result;
    const QString prefix = staging_package_prefix(package_url, package_prefix);
    if (!download.ok) {
        result.cancelled = download.cancelled;
        result.message = download.message;
        return result;
    }
    const QString tmp = download.package_path;
    // The file may have disappeared between the download and this call, as the two can be separate
    // steps.
    if (!QFileInfo::exists(tmp)) {
        result.message = QStringLiteral("Downloaded update package was not found.");
        return result;
    }
    const QString target = QDir(update_cache_dir()).filePath(package_cache_name(package_url, tmp));
    // Covers both the temporary and the cache location, because a failure can fall between the two
    // renames, with the package already moved and its envelope not.
    auto remove_staged = [&] {
        remove_quietly(tmp);
        remove_quietly(metadata_path(tmp));
        remove_quietly(target);
        remove_quietly(metadata_path(target));
    };
    QString move_error;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        move_error = kind_and_text(UpdateErrorKind::FileSystem,
                                   QStringLiteral("cannot create %1").arg(QFileInfo(target).absolutePath()));
    } else {
        // QFile::rename does not overwrite, so an older package of the same name has to go first.
        if (QFileInfo::exists(target)) {
            QFile::remove(target);
        }
        // An envelope left from an earlier package of the same name must not end up beside the new
        // one.
        QFile::remove(metadata_path(target));
        QFile package(tmp);
        if (!package.rename(target)) {
            move_error = kind_and_text(UpdateErrorKind::FileSystem, package.errorString());
        } else if (QFileInfo::exists(metadata_path(tmp))) {
            QFile envelope(metadata_path(tmp));
            if (!envelope.rename(metadata_path(target))) {
                move_error = kind_and_text(UpdateErrorKind::FileSystem, envelope.errorString());
            }
        }
    }
    if (!move_error.isEmpty()) {
        remove_staged();
        result.message = QStringLiteral("Could not stage update package: ") + move_error;
        return result;
    }

    // Written only after both files are in place, so the record does not point to a package that
    // is still being moved.
    const PendingWriteResult record =
        write_pending_update(target, package_url, version_from_package_ref(package_url, prefix), prefix);
    if (!record.ok) {
        // Nothing half-staged stays behind: no record means no package and no status.
        remove_staged();
        result.message = QStringLiteral("Could not stage update package: ") + record.message;
        return result;
    }
    // The status is written last, once the record exists, so a staging that failed earlier does
    // not announce an update as ready.
    const QString full_target = QFileInfo(target).absoluteFilePath();
    write_update_status(QStringLiteral("pending_next_launch"), QStringLiteral("Update ready for next launch."),
                        QStringLiteral("Package: ") + full_target + QStringLiteral(" | Target version: ") +
                            record.record.target_version);
    result.ok = true;
    result.message = QStringLiteral("Update downloaded. It will be offered next time ") + app_display_name +
                     QStringLiteral(" opens.");
    result.package_path = full_target;
    result.target_version = record.record.target_version;
    result.package_prefix = prefix;
    return result;
}

}  // namespace upd
