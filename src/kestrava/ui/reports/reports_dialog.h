#pragma once
// "Reports & Stats": the report over the whole journal on four tabs (dashboard cards and tables,
// performance groups, journal quality with the audit, option trades), the four CSV exports and
// the sibling product's card. Reads the journal through the store and writes only export files;
// while a read of the journal runs in the background (the program's first), it shows at once as
// "Loading the journal…" and fills in once that read has ended.
//
// Widgets carry object names for tests: the tables "monthlyTable", "winnersTable",
// "losersTable", "strategyTable", "symbolTable", "tagTable", "auditTable", "optionsTable"; the
// card grids "metricGrid" and "qualityGrid"; the buttons "reloadButton", "exportSummaryButton",
// "exportTradesButton", "exportJournalButton", "exportOptionsButton", "exploreButton" and
// "websiteButton".
#include <memory>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "shared/theme.h"
#include "kestrava/reports/csv_export.h"
#include "kestrava/reports/report_rows.h"
#include "kestrava/ui/reports/report_table_model.h"
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"
#include "kestrava/app/ui_settings.h"

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace kestrava {

class TradeStore;

class ReportsDialog : public QDialog {
    Q_OBJECT

public:
    enum class MessageKind { Information, Warning };

    ReportsDialog(TradeStore& store, const UiSettings& ui_settings, QWidget* parent = nullptr);

    // Reads the journal again; while a background read runs, after that read.
    void reload();
    // True until the trades asked for from a background read have been shown.
    bool loading() const { return loading_; }

    // Test seam: the save dialog and the message boxes.
    void set_prompts(shared::UiPrompts prompts) { prompts_ = std::move(prompts); }

    const ReportData& report() const { return *report_; }
    // The header line that counts the loaded trades.
    QString subtitle_text() const;

private:
    struct Table {
        QTableView* view = nullptr;
        ReportTableModel* model = nullptr;
    };

    double scale() const;
    int scaled(int size) const;

    void build_ui();
    void build_dashboard_tab();
    void build_performance_tab();
    void build_journal_tab();
    void build_options_tab();
    QFrame* build_vantrelisk_hook();
    // A scrolling tab titled `title`, already in the tab widget: what is made in its page is made
    // where it stays. Moving a finished widget into a styled window polishes it and all its
    // children over again, which took a third of the window's making.
    std::pair<QWidget*, QVBoxLayout*> scroll_tab(const QString& title);
    // A card titled `title` in `page` holding a new report table named `name` (see table()).
    QFrame* section(const QString& title, QWidget* page, Table& table, const char* name, int minimum_rows);
    // A report table named `name` in `parent` that keeps `minimum_rows` rows in view; the tab's
    // free height goes to its tables.
    Table table(const char* name, int minimum_rows, QWidget* parent);
    QPushButton* button(const QString& text, const char* name, const char* kind, QWidget* parent);

    // The trades read and the report made from them, on any thread.
    struct Loaded {
        std::vector<trade::TradeRecord> trades;
        std::shared_ptr<const ReportData> report;
    };
    static Loaded load(TradeStore& store);
    static Loaded loaded_from(const std::vector<std::shared_ptr<const trade::TradeRecord>>& trades);
    // Shows the window as loading until a read of the journal by the journal loader (after the
    // one running in the background) and the report made from it have arrived.
    void load_after_background_read();
    void set_loading(bool loading);
    void show_loaded(Loaded loaded);
    void populate();
    void populate_summary_cards(const ReportSummary& summary);
    void populate_quality_cards(const JournalQualitySummary& quality);
    // A card for the grid `grid`, made in the grid's own widget.
    QFrame* metric_card(QGridLayout* grid, const QString& label, const QString& value, const QString& detail,
                        const QString& tone);
    void populate_tables();
    // Sizes the columns of a filled table from its header and a sample of its rows, never from
    // every row; the last column takes the remaining width.
    void finish_table(const Table& table);
    void clear_layout(QGridLayout* layout);
    QString tone_color(const QString& tone) const;
    ReportTableColors table_colors() const;

    void export_summary();
    void export_trades();
    void export_journal();
    void export_options();
    void run_export(const CsvExporter& exporter, const QString& default_name, const QString& label);
    std::optional<QString> save_path(const QString& default_name);
    void show_message(MessageKind kind, const QString& title, const QString& text);

    TradeStore* store_;
    UiSettings ui_;
    shared::ThemePalette p_;
    bool is_dark_ = false;
    bool loading_ = false;
    std::vector<trade::TradeRecord> trades_;
    std::shared_ptr<const ReportData> report_ = std::make_shared<const ReportData>();
    shared::UiPrompts prompts_ = shared::UiPrompts::standard();

    QLabel* title_lbl_ = nullptr;
    QLabel* subtitle_lbl_ = nullptr;
    QPushButton* reload_btn_ = nullptr;
    QPushButton* export_summary_btn_ = nullptr;
    QPushButton* export_trades_btn_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QGridLayout* metric_grid_ = nullptr;
    Table monthly_table_;
    Table winners_table_;
    Table losers_table_;
    Table strategy_table_;
    Table symbol_table_;
    Table tag_table_;
    QGridLayout* quality_grid_ = nullptr;
    Table audit_table_;
    QPushButton* export_journal_btn_ = nullptr;
    QPushButton* export_options_btn_ = nullptr;
    Table options_table_;
    QPushButton* explore_btn_ = nullptr;
    QPushButton* website_btn_ = nullptr;
};

}  // namespace kestrava
