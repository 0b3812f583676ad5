// The tools dialog's actions on the journal file itself: a manual backup, and restore, merge
// import and cleanup, which replace the journal. Those three write only after Yes and after a
// safety copy of the current journal; a failed copy stops them before the journal is touched.
#include "kestrava/ui/tools/tools_dialog.h"

#include "kestrava/reports/journal_backup.h"
#include "kestrava/journal/journal_readability.h"
#include "kestrava/reports/trade_import.h"

#include <QDir>
#include <QFileInfo>

namespace kestrava {
namespace {

const QString JSON_FILTER = QStringLiteral("JSON files (*.json);;All files (*)");

QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Why a whole-journal rewrite must not run over the journal at `path`, or none. A journal that
// exists but cannot be read loads as empty; rewriting it would drop every stored trade.
std::optional<QString> unreadable_journal_reason(const QString& path, const QString& action)
{
    const std::optional<QString> problem = journal_read_problem(path);
    if (!problem) {
        return std::nullopt;
    }
    return QStringLiteral("The journal file %1 cannot be read (%2).\n\n%3 was not done and the journal was left "
                          "unchanged. Restore a backup or repair the file first.")
        .arg(QDir::toNativeSeparators(path), *problem, action);
}

}  // namespace

void ToolsDialog::backup_if_exists()
{
    if (QFileInfo::exists(store_.path())) {
        backup_(store_.path());
    }
}

void ToolsDialog::create_backup()
{
    try {
        const QString path = backup_(store_.path());
        prompts_.information(this, QStringLiteral("Backup Created"),
                             QStringLiteral("Created backup:\n") + QDir::toNativeSeparators(path));
        refresh();
    } catch (const std::exception& e) {
        prompts_.warning(this, QStringLiteral("Backup Failed"), error_text(e));
    }
}

void ToolsDialog::restore_backup()
{
    const QString source =
        prompts_.open_file(this, QStringLiteral("Select Kestrava Backup"), default_backup_dir(), JSON_FILTER);
    if (source.isEmpty()) {
        return;
    }
    if (!prompts_.question(this, QStringLiteral("Restore Backup"),
                           QStringLiteral("Restore will replace the current Kestrava journal. A safety backup will "
                                          "be created first. Continue?"))) {
        return;
    }
    try {
        // The chosen file must be accepted before anything is copied: a refused restore leaves
        // no safety backup behind.
        const QByteArray verified = verified_store_backup(source, store_.path());
        // The safety copy is taken under the journal's write lock with the replacement: it holds
        // exactly the journal the restore replaces.
        restore_store_backup(source, store_.path(), verified, [this] { backup_if_exists(); });
        changed_ = true;
        refresh();
        prompts_.information(this, QStringLiteral("Restore Complete"), QStringLiteral("Kestrava journal restored."));
    } catch (const std::exception& e) {
        prompts_.warning(this, QStringLiteral("Restore Failed"), error_text(e));
    }
}

void ToolsDialog::merge_import()
{
    const QString source =
        prompts_.open_file(this, QStringLiteral("Import Kestrava JSON"), default_export_dir(), JSON_FILTER);
    if (source.isEmpty()) {
        return;
    }
    try {
        const std::vector<trade::TradeRecord> incoming = load_trades_from_json(source);
        if (incoming.empty()) {
            prompts_.information(this, QStringLiteral("Import"),
                                 QStringLiteral("No trade records were found in that file."));
            return;
        }
        if (const auto reason = unreadable_journal_reason(store_.path(), QStringLiteral("The import"))) {
            prompts_.warning(this, QStringLiteral("Import Failed"), *reason);
            return;
        }
        // What is written meanwhile (a settlement in the background) is kept by the save.
        JournalRevision revision;
        const MergeResult merged = merge_trades(store_.read_trades(&revision), incoming);
        const QString question = QStringLiteral("Merge %1 incoming trades?\n\nAdded: %2\nUpdated: %3\nSkipped: %4")
                                     .arg(incoming.size())
                                     .arg(merged.added)
                                     .arg(merged.updated)
                                     .arg(merged.skipped);
        if (!prompts_.question(this, QStringLiteral("Import / Merge"), question)) {
            return;
        }
        backup_if_exists();
        store_.save_trades(merged.trades, &revision);  // refuses, too, when the journal became unreadable
        changed_ = true;
        refresh();
        prompts_.information(this, QStringLiteral("Import Complete"),
                             QStringLiteral("Journal now contains %1 trades.").arg(merged.total));
    } catch (const std::exception& e) {
        prompts_.warning(this, QStringLiteral("Import Failed"), error_text(e));
    }
}

void ToolsDialog::cleanup_records()
{
    if (const auto reason = unreadable_journal_reason(store_.path(), QStringLiteral("The cleanup"))) {
        prompts_.warning(this, QStringLiteral("Cleanup Failed"), *reason);
        return;
    }
    CleanupResult cleaned;
    JournalRevision revision;
    try {
        cleaned = cleanup_normalize_trades(store_.read_trades(&revision));
    } catch (const std::exception& e) {
        prompts_.warning(this, QStringLiteral("Cleanup Failed"), error_text(e));
        return;
    }
    if (cleaned.changed <= 0) {
        prompts_.information(this, QStringLiteral("Cleanup"), QStringLiteral("No records needed normalization."));
        return;
    }
    if (!prompts_.question(
            this, QStringLiteral("Normalize Records"),
            QStringLiteral("Normalize %1 record(s)? A safety backup will be created first.").arg(cleaned.changed))) {
        return;
    }
    try {
        backup_if_exists();
        store_.save_trades(cleaned.trades, &revision);
        changed_ = true;
        refresh();
        prompts_.information(this, QStringLiteral("Cleanup Complete"),
                             QStringLiteral("Normalized %1 record(s).").arg(cleaned.changed));
    } catch (const std::exception& e) {
        prompts_.warning(this, QStringLiteral("Cleanup Failed"), error_text(e));
    }
}

}  // namespace kestrava
