#include "upd/update_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fmt/format.h>

#include "base/json_io.h"
#include "shared/app_logging.h"
#include "shared/app_paths.h"
#include "upd/package_names.h"
#include "upd/update_cleanup.h"
#include "upd/update_error.h"
#include "upd/update_trust.h"

namespace upd {

namespace {

const auto& log()
{
    static const auto logger = shared::get_logger("upd.staged_updater");
    return logger;
}

QString module_file()
{
    return QStringLiteral(__FILE__);
}

QString in_data_folder(const char* name)
{
    return shared::shared_paths().data_path(QString::fromLatin1(name), module_file());
}

QString in_folder(const QString& root, const char* name)
{
    return QDir(root).filePath(QString::fromLatin1(name));
}

QString json_text(const Json& object, const char* key)
{
    if (!object.contains(key)) {
        return {};
    }
    const Json& v = object[key];
    if (v.is_string()) {
        return QString::fromStdString(v.get<std::string>()).trimmed();
    }
    if (v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v.get<double>() == 0.0)) {
        return {};
    }
    return QString::fromStdString(v.dump()).trimmed();
}

// UTF-8 with replacement characters, a leading byte-order mark dropped.
QString decode_text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return text;
}

// Every line boundary a text reader knows: LF, CR LF, CR and the Unicode separators.
QStringList split_lines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool boundary = c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D ||
                              c == 0x1E || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!boundary) {
            current += text[i];
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            ++i;
        }
        lines.append(current);
        current.clear();
    }
    if (!current.isEmpty()) {
        lines.append(current);
    }
    return lines;
}

// A value for one line of the status file: trimmed, inner line breaks as blanks.
QString one_line(const QString& value)
{
    QStringList parts = split_lines(value);
    for (QString& p : parts) {
        p = p.trimmed();
    }
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' ')).trimmed();
}

void remove_file_quietly(const QString& path)
{
    if (!path.isEmpty()) {
        QFile::remove(path);
    }
}

}  // namespace

double now_epoch_seconds()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QString format_epoch(double seconds)
{
    return QString::fromStdString(fmt::format("{:.6f}", seconds));
}

QString status_file_path(const QString& target_root)
{
    return target_root.isEmpty() ? in_data_folder(STATUS_FILE_NAME) : in_folder(target_root, STATUS_FILE_NAME);
}

QString legacy_status_file_path(const QString& target_root)
{
    return in_folder(target_root.isEmpty() ? app_root_dir() : target_root, STATUS_FILE_NAME);
}

QString installer_log_path(const QString& target_root)
{
    return target_root.isEmpty() ? in_data_folder(INSTALLER_LOG_FILE_NAME)
                                 : in_folder(target_root, INSTALLER_LOG_FILE_NAME);
}

QString runner_log_path(const QString& target_root)
{
    return target_root.isEmpty() ? in_data_folder(RUNNER_LOG_FILE_NAME) : in_folder(target_root, RUNNER_LOG_FILE_NAME);
}

QString pending_update_path()
{
    return in_data_folder(PENDING_UPDATE_FILE_NAME);
}

QString update_cache_dir()
{
    const QString dir = in_data_folder(UPDATE_CACHE_DIR_NAME);
    QDir().mkpath(dir);
    return dir;
}

PendingUpdate PendingUpdate::from_dict(const Json& object)
{
    PendingUpdate r;
    if (!object.is_object()) {
        return r;
    }
    r.present = true;
    r.raw = object;
    r.package_path = json_text(object, "package_path");
    r.package_url = json_text(object, "package_url");
    r.target_version = json_text(object, "target_version");
    r.package_prefix = json_text(object, "package_prefix");
    r.created_at_epoch = json_text(object, "created_at_epoch");
    if (object.contains("smoke_test")) {
        const Json& v = object["smoke_test"];
        r.smoke_test = v.is_boolean() ? v.get<bool>() : !json_text(object, "smoke_test").isEmpty();
    }
    return r;
}

Json PendingUpdate::to_dict() const
{
    Json out = Json::object();
    out["created_at_epoch"] = created_at_epoch.toStdString();
    out["package_path"] = package_path.toStdString();
    out["package_prefix"] = package_prefix.toStdString();
    out["package_url"] = package_url.toStdString();
    out["smoke_test"] = smoke_test;
    out["target_version"] = target_version.toStdString();
    return out;
}

PendingUpdate read_pending_update()
{
    QFile file(pending_update_path());
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    try {
        const std::string text = decode_text(file.readAll()).toStdString();
        return PendingUpdate::from_dict(base::parse_json_text(text));
    } catch (const std::exception&) {
        return {};
    }
}

bool is_cached_package_path(const QString& path, const QString& package_prefix)
{
    if (path.trimmed().isEmpty()) {
        return false;
    }
    const QFileInfo info(path.trimmed());
    if (info.isSymLink() || !info.isFile()) {
        return false;
    }
    const QString cache = QFileInfo(update_cache_dir()).canonicalFilePath();
    if (cache.isEmpty() || QFileInfo(info.absolutePath()).canonicalFilePath() != cache) {
        return false;
    }
    QString prefix = package_prefix;
    if (prefix.isEmpty()) {
        prefix = installed_application().package_prefix;
    }
    if (prefix.isEmpty()) {
        prefix = QStringLiteral("kestrava");
    }
    return package_file_regex(prefix).match(info.fileName()).hasMatch();
}

PendingUpdate clear_pending_update(bool remove_package)
{
    const PendingUpdate record = read_pending_update();
    remove_file_quietly(pending_update_path());
    // The record is only data: our own prefix decides, not the one it names.
    if (remove_package && is_cached_package_path(record.package_path)) {
        remove_file_quietly(record.package_path);
        // Its envelope serves nothing without it.
        remove_file_quietly(metadata_path(record.package_path));
    }
    return record;
}

PendingWriteResult write_pending_update(const QString& package_path, const QString& package_url,
                                        const QString& target_version, const QString& package_prefix, bool smoke_test)
{
    PendingWriteResult result;
    const QFileInfo info(package_path);
    const QString package = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    try {
        verify_release_install(package);
    } catch (const std::exception&) {
        result.message = QStringLiteral("Update signature or integrity verification failed. Contact support.");
        return result;
    }
    QString prefix = package_prefix;
    if (prefix.isEmpty()) {
        prefix = package_prefix_from_ref(package_url.trimmed().isEmpty() ? package : package_url);
    }
    prefix = normalize_package_prefix(prefix);
    PendingUpdate& record = result.record;
    record.package_path = QDir::toNativeSeparators(package);
    record.package_url = package_url.trimmed();
    record.target_version =
        target_version.trimmed().isEmpty() ? version_from_package_ref(package_url, prefix) : target_version.trimmed();
    record.package_prefix = prefix;
    record.created_at_epoch = format_epoch(now_epoch_seconds());
    record.smoke_test = smoke_test;
    record.present = true;
    if (const base::FileResult<> written = base::write_json_file_atomic(pending_update_path(), record.to_dict());
        !written) {
        log()->debug("Could not write pending update file: {}: {}", pending_update_path().toStdString(),
                     written.error().toStdString());
        result.message = QStringLiteral("Could not write the pending update record: ") + written.error();
        return result;
    }
    result.ok = true;
    return result;
}

bool write_update_status(const QString& status, const QString& message, const QString& detail,
                         std::optional<double> updated_at_epoch, const QString& target_root)
{
    const QString path = status_file_path(target_root);
    const double stamp = updated_at_epoch.value_or(now_epoch_seconds());
    const QString text = one_line(status) + QLatin1Char('\n') + one_line(message) + QLatin1Char('\n') +
                         one_line(detail) + QLatin1Char('\n') + format_epoch(stamp);
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        log()->debug("Could not write update status file: {} ", path.toStdString());
        return false;
    }
    if (const base::FileResult<> written = base::write_file_atomic(path, text.toUtf8()); !written) {
        log()->debug("Could not write update status file: {} {}", path.toStdString(), written.error().toStdString());
        return false;
    }
    return true;
}

UpdateStatus read_update_status(const QString& target_root)
{
    QString path = status_file_path(target_root);
    if (target_root.isEmpty() && !QFileInfo::exists(path) && QFileInfo::exists(legacy_status_file_path())) {
        path = legacy_status_file_path();
    }
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QStringList lines = split_lines(decode_text(file.readAll()));
    auto line = [&](int i) { return i < lines.size() ? lines[i].trimmed() : QString(); };
    UpdateStatus out;
    out.status = line(0);
    out.message = line(1);
    out.detail = line(2);
    double stamp = 0.0;
    if (!line(3).isEmpty()) {
        bool ok = false;
        const double parsed = line(3).toDouble(&ok);
        stamp = ok && std::isfinite(parsed) ? parsed : 0.0;
    }
    if (stamp <= 0.0) {
        const QDateTime modified = QFileInfo(path).lastModified();
        stamp = modified.isValid() ? static_cast<double>(modified.toMSecsSinceEpoch()) / 1000.0 : 0.0;
    }
    if (out.status.isEmpty() && out.message.isEmpty() && out.detail.isEmpty()) {
        return {};
    }
    out.present = true;
    if (stamp > 0.0) {
        out.updated_at_epoch = format_epoch(stamp);
    }
    return out;
}

std::optional<double> update_status_age_seconds(const UpdateStatus& status, std::optional<double> now)
{
    const QString text = status.updated_at_epoch.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const double stamp = text.toDouble(&ok);
    if (!ok || !std::isfinite(stamp) || stamp <= 0.0) {
        return std::nullopt;
    }
    return std::max(0.0, now.value_or(now_epoch_seconds()) - stamp);
}

bool is_update_status_stale(const UpdateStatus& status, double stale_after_seconds, std::optional<double> now)
{
    const std::optional<double> age = update_status_age_seconds(status, now);
    if (!age) {
        return false;
    }
    bool ok = false;
    const double stamp = status.updated_at_epoch.trimmed().toDouble(&ok);
    if (ok && stamp > now.value_or(now_epoch_seconds()) + FUTURE_STAMP_TOLERANCE_SECONDS) {
        return true;  // a stamp from the future would otherwise keep an in-progress status fresh forever
    }
    const double limit = std::max(1.0, std::trunc(std::isfinite(stale_after_seconds) ? stale_after_seconds : 1.0));
    return *age >= limit;
}

UpdateStatus pop_update_status(const QString& target_root)
{
    const QString path = status_file_path(target_root);
    const UpdateStatus status = read_update_status(target_root);
    remove_file_quietly(path);
    if (target_root.isEmpty()) {
        remove_file_quietly(legacy_status_file_path());
    }
    try {
        cleanup_stale_update_artifacts();
    } catch (const std::exception& e) {
        log()->debug("Stale update artifact cleanup failed after status pop: {}", e.what());
    }
    try {
        cleanup_local_update_archives(target_root);
    } catch (const std::exception& e) {
        log()->debug("Local update archive cleanup failed after status pop: {}", e.what());
    }
    return status;
}

}  // namespace upd
