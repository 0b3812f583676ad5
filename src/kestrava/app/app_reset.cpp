#include "kestrava/app/app_reset.h"

#include "shared/app_logging.h"
#include "kestrava/app/app_identity.h"
#include "shared/app_paths.h"
#include "kestrava/journal/journal_write_lock.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/app/ui_settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace kestrava {
namespace {

void safe_remove(const QString& path, AppResetReport& report)
{
    const fs::path target(QFile::encodeName(path).toStdString());
    std::error_code ec;
    const fs::file_status link_status = fs::symlink_status(target, ec);
    QString failure;
    if (fs::is_symlink(link_status) && fs::is_directory(fs::status(target, ec))) {
        // A link to a folder is never followed; neither it nor its target is touched.
        failure = QStringLiteral("Cannot call rmtree on a symbolic link");
    } else if (fs::is_directory(link_status)) {
        fs::remove_all(target, ec);
        if (ec) {
            failure = QString::fromStdString(ec.message());
        }
    } else if (fs::exists(link_status) || fs::is_symlink(link_status)) {
        fs::remove(target, ec);
        if (ec) {
            failure = QString::fromStdString(ec.message());
        }
    }
    if (failure.isEmpty()) {
        report.removed.append(path);
    } else {
        report.warnings.append(QStringLiteral("Failed to remove %1: %2").arg(path, failure));
    }
}

// The program's folders in the data folder and the names of the files it writes into each.
// A folder the user chose may hold other files under these folder names; those stay.
const std::vector<std::pair<QString, QRegularExpression>>& program_folder_contents()
{
    static const std::vector<std::pair<QString, QRegularExpression>> folders = {
        {QStringLiteral("logs"),
         QRegularExpression(QStringLiteral("^(?:vantrel_app\\.log(?:\\.[1-5])?|kestrava\\.log|bootstrap_error\\.log|"
                                           "options_data\\.log)$"))},
        {QStringLiteral("exports"),
         QRegularExpression(QStringLiteral("^(?:kestrava_(?:backup\\.json|trades\\.csv|journal_entries\\.csv|"
                                           "option_legs\\.csv|report_summary\\.csv|audit\\.csv)|"
                                           "\\.kestrava_copy_\\w+\\.tmp)$"))},
        {QStringLiteral("backups"),
         QRegularExpression(QStringLiteral("^(?:trade_journal_backup_\\d{8}_\\d{6}(?:_\\d+)?\\.json|"
                                           "\\.kestrava_copy_\\w+\\.tmp)$"))},
        {QStringLiteral("updates"),
         QRegularExpression(QStringLiteral("^kestrava_(?:win|mac|linux)_\\d+\\.(?:exe|tar\\.gz|tgz|zip)"
                                           "(?:\\.sig\\.json)?$"),
                            QRegularExpression::CaseInsensitiveOption)},
    };
    return folders;
}

const QRegularExpression* program_file_names(const QString& folder_name)
{
    for (const auto& [name, pattern] : program_folder_contents()) {
        if (name == folder_name) {
            return &pattern;
        }
    }
    return nullptr;
}

// Empties one of the program's folders of the files the program wrote there, then removes the
// folder when nothing else is left in it. A link is never followed.
void remove_program_files(const QString& folder, const QRegularExpression& names, AppResetReport& report)
{
    const fs::path target(QFile::encodeName(folder).toStdString());
    std::error_code ec;
    const fs::file_status link_status = fs::symlink_status(target, ec);
    if (fs::is_symlink(link_status) || !fs::is_directory(link_status)) {
        safe_remove(folder, report);  // a link or a plain file under the folder's name
        return;
    }
    const QDir dir(folder);
    const QStringList names_inside =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    QStringList failures;
    for (const QString& name : names_inside) {
        const QString path = dir.filePath(name);
        if (!names.match(name).hasMatch()) {
            report.kept.append(path);
            continue;
        }
        const fs::path entry(QFile::encodeName(path).toStdString());
        if (fs::is_directory(fs::symlink_status(entry, ec))) {
            report.kept.append(path);  // the program writes files here, never folders
            continue;
        }
        fs::remove(entry, ec);
        if (ec) {
            failures.append(QString::fromStdString(ec.message()));
        }
    }
    if (!failures.isEmpty()) {
        report.warnings.append(QStringLiteral("Failed to remove %1: %2").arg(folder, failures.first()));
        return;
    }
    if (dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        safe_remove(folder, report);
    }
}

// The data files whose writers hold a write lock (JournalWriteLock) beside them.
const QStringList& locked_data_files()
{
    static const QStringList files = {QStringLiteral("trade_journal.json"), QStringLiteral("dual_path_trax.json")};
    return files;
}

bool entry_exists(const QString& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs::path(QFile::encodeName(path).toStdString()), ec));
}

// Removes a locked data file and its lock file while holding its write lock, as its writers
// hold it: a save of another copy of the program lands before the removal or after it (in a new
// file), never half over it. A lock that cannot be had in time keeps both, with a warning; a lock
// file that cannot be used as one (a link standing at its name) stops every writer, and both go.
void remove_locked_data_file(const QString& path, const QDeadlineTimer& deadline, AppResetReport& report)
{
    const QString lock_path = write_lock_file_path(path);
    const bool had_lock_file = entry_exists(lock_path);
    if (!entry_exists(path) && !had_lock_file) {
        return;  // nothing to remove, and no lock file is made for nothing
    }
    try {
        JournalWriteLock lock(path, deadline);
        if (entry_exists(path)) {
            safe_remove(path, report);
        }
        lock.remove_lock_file();
        if (had_lock_file) {
            report.removed.append(lock_path);
        }
    } catch (const WriteLockError& e) {
        if (e.cause() != WriteLockError::Cause::Unusable) {
            report.warnings.append(
                QStringLiteral("Failed to remove %1: %2").arg(path, e.message_about(QStringLiteral("It"))));
            return;
        }
        for (const QString& entry : {path, lock_path}) {
            if (entry_exists(entry)) {
                safe_remove(entry, report);
            }
        }
    }
}

}  // namespace

const QStringList& program_data_entries()
{
    static const QStringList entries = {
        QStringLiteral("trade_journal.json"),
        QStringLiteral("trade_journal.json.lock"),
        QStringLiteral("dual_path_trax.json"),
        QStringLiteral("dual_path_trax.json.lock"),
        QStringLiteral("ui_settings.json"),
        QStringLiteral("logs"),
        QStringLiteral("exports"),
        QStringLiteral("backups"),
        QStringLiteral("updates"),
        QStringLiteral("pending_update.json"),
        QStringLiteral(".vt_update_status.txt"),
        QStringLiteral("desktop_update_runner.log"),
        QStringLiteral("desktop_installer.log"),
        QString::fromLatin1(shared::LEGACY_MIGRATION_DISABLED_MARKER),
    };
    return entries;
}

QString AppResetReport::summary() const
{
    QStringList lines = {
        QStringLiteral("Kestrava reset complete."),
        QStringLiteral("Removed: %1 item(s)").arg(removed.size()),
        QStringLiteral("Created: %1 item(s)").arg(created.size()),
    };
    if (!warnings.isEmpty()) {
        lines.append(QStringLiteral("Warnings: %1").arg(warnings.size()));
    }
    return lines.join(QLatin1Char('\n'));
}

AppResetReport reset_app_data()
{
    AppResetReport report;
    const QString folder = app_paths().data_dir();
    const QDir dir(folder);
    if (dir.exists()) {
        // One wait for both: the GUI thread waits no longer than for one save.
        const QDeadlineTimer deadline(JournalWriteLock::wait());
        QStringList locked;
        for (const QString& name : locked_data_files()) {
            remove_locked_data_file(dir.filePath(name), deadline, report);
            locked << name << QFileInfo(write_lock_file_path(dir.filePath(name))).fileName();
        }
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& name : names) {
            const QString path = dir.filePath(name);
            if (locked.contains(name)) {
                continue;  // removed above, or kept for a reason the report gives
            }
            if (const QRegularExpression* files = program_file_names(name)) {
                remove_program_files(path, *files, report);
            } else if (program_data_entries().contains(name)) {
                safe_remove(path, report);
            } else {
                report.kept.append(path);
            }
        }
    }
    // Open log files would otherwise go on writing into the removed logs folder.
    shared::reopen_log_files();

    const QString marker = app_paths().disable_legacy_migration();
    if (QFileInfo(marker).isFile()) {
        report.created.append(marker);
    } else {
        report.warnings.append(QStringLiteral("Failed to write reset marker: %1").arg(marker));
    }

    const TradeStore store;
    if (QFileInfo::exists(store.path())) {
        report.created.append(store.path());
    } else {
        report.warnings.append(QStringLiteral("Failed to recreate journal file: %1").arg(store.path()));
    }

    if (ensure_ui_settings_exists() || QFileInfo::exists(dir.filePath(QStringLiteral("ui_settings.json")))) {
        report.created.append(QStringLiteral("ui_settings.json"));
    } else {
        report.warnings.append(QStringLiteral("Failed to recreate ui_settings.json"));
    }
    return report;
}

}  // namespace kestrava
