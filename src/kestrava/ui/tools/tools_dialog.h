#pragma once
// "Imports & Tools": the CSV exports and the full JSON backup, copies of the journal file into the
// backups folder, restore, merge import, the audit of the stored trades and their normalization.
// Restore, merge and cleanup replace the journal, each only after the user said Yes and a safety
// copy of the current journal was taken. The dialog reports a replaced journal through
// changed(), never through its result (it ends only by rejection).
#include "base/json.h"
#include "shared/theme.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/reports/csv_export.h"
#include "shared/widgets/ui_prompts.h"
#include "kestrava/app/ui_settings.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kestrava {

class JournalColumnSizer;

class ToolsDialog : public QDialog {
    Q_OBJECT
public:
    // An export: (trades, target path) -> rows written; throws with a message on failure.
    // Copies the journal at the given path into the backups folder and returns the copy's path.
    using BackupFunction = std::function<QString(const QString& store_path)>;

    ToolsDialog(TradeStore& store, const UiSettings& ui_settings, QWidget* parent = nullptr,
                shared::UiPrompts prompts = shared::UiPrompts::standard());

    // True once a restore, merge import or cleanup has rewritten the journal; never reset.
    bool changed() const { return changed_; }

    // Test seam: the backup copy used by "Create Backup" and by the safety backups.
    void set_backup_function(BackupFunction backup) { backup_ = std::move(backup); }

    // Labels whose object name belongs to the style sheet, for tests; the tabs, the audit buttons
    // and the audit table are found by their object names.
    const QLabel* subtitle_label() const { return subtitle; }
    const QLabel* store_path_text() const { return store_path_label; }
    const QLabel* audit_summary_label() const { return audit_summary; }

    // True until the trades asked for from a background read have been shown.
    bool loading() const { return loading_; }

public slots:
    // Shows the journal's count and audit; while a read of the journal runs in the background,
    // shows "Loading the journal…" with the tools held until that read has ended.
    void refresh();

    void export_report();
    void export_trades();
    void export_journal();
    void export_options();
    void export_audit();
    void export_json();

    void create_backup();
    void restore_backup();
    void merge_import();
    void cleanup_records();

private:
    QLabel* subtitle = nullptr;
    QTabWidget* tabs = nullptr;
    QLabel* store_path_label = nullptr;
    QLabel* audit_summary = nullptr;
    QPushButton* run_audit_btn = nullptr;
    QPushButton* cleanup_btn = nullptr;
    QTableWidget* audit_table = nullptr;
    JournalColumnSizer* audit_column_sizer = nullptr;

    void build_ui();
    void build_exports_tab();
    void build_backup_tab();
    void build_audit_tab();
    QFrame* description_card(const QString& title, const QString& body);
    QFrame* action_card(const QString& title, const QString& body, const QString& button_text,
                        void (ToolsDialog::*callback)());

    void show_journal(const std::vector<std::shared_ptr<const trade::TradeRecord>>& trades);
    void fill_audit(const std::vector<Json>& rows);
    void run_csv_export(const CsvExporter& exporter, const QString& default_name, const QString& label);
    std::optional<QString> save_path(const QString& default_name, const QString& file_filter);
    void backup_if_exists();

    TradeStore& store_;
    UiSettings ui_;
    shared::ThemePalette p_;
    bool changed_ = false;
    bool loading_ = false;
    shared::UiPrompts prompts_;
    BackupFunction backup_;
};

}  // namespace kestrava
