#include "kestrava/app/app_reset.h"

#include "shared/app_logging.h"
#include "kestrava/app/app_paths.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/app/ui_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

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

}  // namespace

const QStringList& program_data_entries()
{
    static const QStringList entries = {
        QStringLiteral("trade_journal.json"),   QStringLiteral("dual_path_trax.json"),
        QStringLiteral("ui_settings.json"),     QStringLiteral("logs"),
        QStringLiteral("exports"),              QStringLiteral("backups"),
        QStringLiteral("updates"),              QStringLiteral("pending_update.json"),
        QStringLiteral(".vt_update_status.txt"), QStringLiteral("desktop_update_runner.log"),
        QStringLiteral("desktop_installer.log"), QString::fromLatin1(LEGACY_MIGRATION_DISABLED_MARKER),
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
    const QString folder = data_dir();
    const QDir dir(folder);
    if (dir.exists()) {
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& name : names) {
            const QString path = dir.filePath(name);
            if (program_data_entries().contains(name)) {
                safe_remove(path, report);
            } else {
                report.kept.append(path);
            }
        }
    }
    // Open log files would otherwise go on writing into the removed logs folder.
    common::reopen_log_files();

    const QString marker = disable_legacy_migration();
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

    if (ensure_ui_settings_exists()
        || QFileInfo::exists(dir.filePath(QStringLiteral("ui_settings.json")))) {
        report.created.append(QStringLiteral("ui_settings.json"));
    } else {
        report.warnings.append(QStringLiteral("Failed to recreate ui_settings.json"));
    }
    return report;
}

}  // namespace kestrava
