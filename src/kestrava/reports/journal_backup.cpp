#include "kestrava/reports/journal_backup.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "base/json_io.h"
#include "kestrava/app/app_identity.h"
#include "shared/app_paths.h"
#include "kestrava/journal/journal_file_reader.h"
#include "kestrava/journal/journal_write_lock.h"
#include "kestrava/reports/export_file.h"
#include "kestrava/reports/trade_import.h"
#include "kestrava/reports/trade_slices.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrava {
namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool try_make_folder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir()) {
        return true;
    }
    return !info.exists() && QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

// Carries the source's modification and access times over to a freshly written copy.
void copy_file_times(const QFileInfo& source, const QString& target)
{
    QFile file(target);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        return;
    }
    file.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    file.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
}

// Writes `bytes` into a new hidden temporary file inside `folder` with the source's permissions
// and times; returns its path. The caller renames it into place.
QString stage_copy(const QByteArray& bytes, const QFileInfo& source, const QString& folder)
{
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".kestrava_copy_XXXXXX.tmp")));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        throw FileOperationError(QStringLiteral("Cannot write in %1: %2").arg(native(folder), temp.errorString()));
    }
    const QString temp_path = temp.fileName();
    const bool written = temp.write(bytes) == bytes.size() && temp.flush();
    const QString error = temp.errorString();
    temp.close();
    if (!written) {
        QFile::remove(temp_path);
        throw FileOperationError(QStringLiteral("Cannot write in %1: %2").arg(native(folder), error));
    }
    QFile::setPermissions(temp_path, source.permissions());
    copy_file_times(source, temp_path);
    return temp_path;
}

// True when anything stands at `path`, a link included, whether or not it leads anywhere.
bool entry_exists(const QString& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), error);
    // A status that cannot be read counts as taken: the next name is tried instead.
    return status.type() != std::filesystem::file_type::not_found;
}

enum class Placement { Placed, Taken, Failed };

// Writes `bytes` to a file created at `target`, which must not exist: created exclusively, so that
// an entry standing there (a link included) is never opened or followed.
Placement write_exclusively(const QString& target, const QByteArray& bytes, const QFileInfo& source)
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return entry_exists(target) ? Placement::Taken : Placement::Failed;
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (written) {
        // Through the open file: the name is not looked up again.
        file.setPermissions(source.permissions());
        file.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
        file.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
    }
    file.close();
    if (!written) {
        QFile::remove(target);
        return Placement::Failed;
    }
    return Placement::Placed;
}

// Gives the staged copy at `temp_path` the name `target` unless something already stands there.
// A hard link fails on any existing entry without following it; where the file system has no
// hard links, the bytes are written to a file created exclusively instead.
Placement place_as_new_file(const QString& temp_path, const QString& target, const QByteArray& bytes,
                            const QFileInfo& source)
{
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(temp_path).constData(), QFile::encodeName(target).constData()) == 0) {
        QFile::remove(temp_path);
        return Placement::Placed;
    }
    if (errno == EEXIST) {
        return Placement::Taken;
    }
#endif
    const Placement placed = write_exclusively(target, bytes, source);
    if (placed == Placement::Placed) {
        QFile::remove(temp_path);
    }
    return placed;
}

QByteArray read_whole_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileOperationError(QStringLiteral("Cannot read %1: %2").arg(native(path), file.errorString()));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        // A copy of what could be read would pass for a backup.
        throw FileOperationError(QStringLiteral("Cannot read %1: %2").arg(native(path), file.errorString()));
    }
    return bytes;
}

bool same_file(const QString& a, const QString& b)
{
    std::error_code error;
    const bool same =
        std::filesystem::equivalent(QFile::encodeName(a).toStdString(), QFile::encodeName(b).toStdString(), error);
    return !error && same;
}

// holds_journal_trades for a document the store's fast read has not taken, read the whole way.
bool document_holds_journal_trades(const Json& document)
{
    if (!document.is_object()) {
        return false;
    }
    const auto trades = document.find("trades");
    if (trades == document.end() || !trades->is_array()) {
        return false;
    }
    if (trades->empty()) {
        return true;
    }
    for (const Json& item : *trades) {
        if (!item.is_object()) {
            continue;
        }
        try {
            QStringList skipped_entries;
            trade::TradeRecord::from_dict(item, &skipped_entries);
            return true;
        } catch (const std::exception&) {
            // Not a readable trade record: the next element is tried, and none gives false.
            continue;
        }
    }
    return false;
}

// True when the text is a journal the store can read: an object whose "trades" list is empty (a
// backup of an empty journal) or holds at least one trade that builds. Records the store cannot
// read may be there too (it keeps them). Throws FileOperationError for a text that is no JSON at
// all, naming `path`.
bool holds_journal_trades(const QByteArray& bytes, const QString& path)
{
    // A file in the store's own layout (every journal and backup of ours) is read as the store
    // reads it: its list holds objects only, each either built or kept aside as unbuildable.
    if (const auto snapshot = read_journal_file_layout(std::make_shared<const QByteArray>(bytes), path)) {
        return !(*snapshot)->trades.empty() || (*snapshot)->unbuildable.empty();
    }
    // Parsed once, refused as an import refuses it; a record an import cannot read is judged
    // here, since the store keeps such records.
    return document_holds_journal_trades(import_json_document(bytes, path));
}

// The file a save of the journal writes: the journal path itself, or the file its link names
// (saves write through a link, so a restore must too).
QString journal_write_target(const QString& store_path)
{
    const QFileInfo info(store_path);
    if (!info.isSymLink()) {
        return store_path;
    }
    const QString target = info.symLinkTarget();
    return target.isEmpty() ? store_path : target;
}

}  // namespace

int export_json_backup(const std::vector<trade::TradeRecord>& trades, const QString& path,
                       const std::vector<Json>& kept_raw)
{
    Json head = Json::object();
    head["version"] = 1;
    head["updated_at"] = trade::utc_now_iso().toStdString();
    // Each trade written as the store writes it, its dictionaries still held as the text they
    // were read from copied as they are: a large journal is not built as one document first. The
    // trades' texts stand on their own, so a long journal's are written side by side.
    std::vector<std::string> texts(trades.size());
    base::run_each_in_slices(trades.size(), trade_slices(trades.size()),
                             [&](size_t i) { trades[i].append_file_text(texts[i], 2); });
    texts.reserve(trades.size() + kept_raw.size());
    for (const Json& raw : kept_raw) {
        texts.push_back(base::dump_json_file_text_at(raw, 2));
    }
    const std::vector<std::string_view> items(texts.begin(), texts.end());
    const std::string text = base::dump_json_file_text_with_list(head, "trades", items);
    write_file_or_throw(path, QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
    return static_cast<int>(trades.size());
}

QString private_temp_dir()
{
#ifdef Q_OS_UNIX
    // The temporary folder is shared between users: the fallback is ours alone, owner-only, and
    // never a link someone else planted.
    const QString base = QDir(QDir::tempPath()).filePath(QStringLiteral("Kestrava-%1").arg(::getuid()));
    const QByteArray encoded = QFile::encodeName(base);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        throw FileOperationError(QStringLiteral("Cannot create folder %1: %2")
                                     .arg(native(base), QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat info {};
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        throw FileOperationError(QStringLiteral("Unsafe temporary folder: %1").arg(native(base)));
    }
    if ((info.st_mode & 0077) != 0 && ::chmod(encoded.constData(), 0700) != 0) {
        throw FileOperationError(QStringLiteral("Cannot restrict folder: %1").arg(native(base)));
    }
    return base;
#else
    const QString base = QDir(QDir::tempPath()).filePath(QStringLiteral("Kestrava"));
    ensure_folder(base);
    return base;
#endif
}

QString writable_data_subdir(const QString& name)
{
    const QString preferred = QDir(app_paths().data_dir()).filePath(name);
    if (try_make_folder(preferred)) {
        return preferred;
    }
    const QString fallback = QDir(private_temp_dir()).filePath(name);
    ensure_folder(fallback);
    return fallback;
}

QString default_export_dir()
{
    return writable_data_subdir(QStringLiteral("exports"));
}

QString default_backup_dir()
{
    return writable_data_subdir(QStringLiteral("backups"));
}

QString create_store_backup(const QString& store_path, const std::optional<QString>& backup_dir,
                            const std::optional<QDateTime>& now)
{
    const QFileInfo source(store_path);
    if (!source.exists()) {
        throw FileNotFoundError(QStringLiteral("Journal file not found: ") + native(store_path));
    }
    if (source.isDir()) {
        throw FileOperationError(QStringLiteral("The journal path is a folder: ") + native(store_path));
    }
    const QString folder = backup_dir ? *backup_dir : default_backup_dir();
    ensure_folder(folder);
    const QByteArray bytes = read_whole_file(store_path);

    const QString stamp = now.value_or(QDateTime::currentDateTime()).toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString base = QStringLiteral("trade_journal_backup_") + stamp;
    const QString temp_path = stage_copy(bytes, source, folder);
    // Two backups within one second must not share a file: a taken name gets a counter. Any entry
    // takes a name, a dangling link included, and the copy is placed without following links, so
    // neither a race nor a planted link can overwrite a file or write outside the folder.
    for (int counter = 0; counter < 10000; ++counter) {
        const QString name =
            counter == 0 ? base + QStringLiteral(".json") : QStringLiteral("%1_%2.json").arg(base).arg(counter);
        const QString target = QDir(folder).filePath(name);
        if (entry_exists(target)) {
            continue;
        }
        const Placement placed = place_as_new_file(temp_path, target, bytes, source);
        if (placed == Placement::Placed) {
            return target;
        }
        if (placed == Placement::Failed) {
            break;
        }
    }
    QFile::remove(temp_path);
    throw FileOperationError(QStringLiteral("Cannot create a backup file in %1").arg(native(folder)));
}

QByteArray verified_store_backup(const QString& source_path, const QString& store_path)
{
    const QFileInfo source(source_path);
    if (!source.exists()) {
        throw FileNotFoundError(QStringLiteral("Backup file not found: ") + native(source_path));
    }
    if (QFileInfo::exists(store_path) && same_file(source_path, store_path)) {
        throw FileOperationError(QStringLiteral("The chosen file is the journal itself: ") + native(source_path));
    }
    // Look into the file before anything is replaced: it must read as a journal.
    QByteArray bytes = read_whole_file(source_path);
    if (!holds_journal_trades(bytes, source_path)) {
        throw FileOperationError(QStringLiteral("%1 is not a Kestrava journal or backup with trade records; the "
                                                "journal was not replaced.")
                                     .arg(native(source_path)));
    }
    return bytes;
}

void restore_store_backup(const QString& source_path, const QString& store_path)
{
    restore_store_backup(source_path, store_path, verified_store_backup(source_path, store_path));
}

void restore_store_backup(const QString& source_path, const QString& store_path, const QByteArray& bytes,
                          const std::function<void()>& before_replacing)
{
    // The journal's write lock, as every save takes it: a save of another copy of the program
    // is neither lost between the safety copy and the replacement nor written over the restore.
    std::optional<JournalWriteLock> lock;
    try {
        lock.emplace(store_path);
    } catch (const WriteLockError& e) {
        throw FileOperationError(e.message_about(QStringLiteral("The journal file %1").arg(native(store_path))) +
                                 QStringLiteral(" The journal was not replaced."));
    }
    if (before_replacing) {
        before_replacing();
    }
    const QFileInfo source(source_path);
    const QString target = journal_write_target(store_path);
    const QString folder = QFileInfo(target).absolutePath();
    ensure_folder(folder);
    const QString temp_path = stage_copy(bytes, source, folder);
    // The journal takes the backup's permissions, but must stay writable for its owner: a
    // read-only backup would otherwise turn every later save into an error.
    QFile::setPermissions(temp_path, QFile::permissions(temp_path) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temp_path).toStdString(), QFile::encodeName(target).toStdString(), error);
    if (error) {
        QFile::remove(temp_path);
        throw FileOperationError(
            QStringLiteral("Cannot replace %1: %2").arg(native(store_path), QString::fromStdString(error.message())));
    }
}

}  // namespace kestrava
