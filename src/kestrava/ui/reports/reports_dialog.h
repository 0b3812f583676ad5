#pragma once
// "Reports & Stats": the report over the whole journal on four tabs (dashboard cards and tables,
// performance groups, journal quality with the audit, option trades), the four CSV exports and
// the sibling product's card. Reads the journal through the store and writes only export files.
#include <functional>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "base/json.h"
#include "shared/theme.h"
#include "kestrava/reports/csv_export.h"
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"
#include "kestrava/app/ui_settings.h"

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace kestrava {

class TradeStore;

// One report-table column: header label, row key and value kind ("money", "pct", "int", "days",
// "number" or plain "text").
struct ColumnSpec {
    QString label;
    std::string key;
    QString kind;
};

class ReportsDialog : public QDialog {
    Q_OBJECT

public:
    enum class MessageKind { Information, Warning };

    ReportsDialog(TradeStore& store, const UiSettings& ui_settings, QWidget* parent = nullptr);

    void reload();

    // Test seam: the save dialog and the message boxes.
    void set_prompts(common::UiPrompts prompts) { prompts_ = std::move(prompts); }

    const Json& report() const { return report_; }

    QLabel* title_lbl = nullptr;
    QLabel* subtitle_lbl = nullptr;
    QPushButton* reload_btn = nullptr;
    QPushButton* export_summary_btn = nullptr;
    QPushButton* export_trades_btn = nullptr;
    QTabWidget* tabs = nullptr;
    QGridLayout* metric_grid = nullptr;
    QTableWidget* monthly_table = nullptr;
    QTableWidget* winners_table = nullptr;
    QTableWidget* losers_table = nullptr;
    QTableWidget* strategy_table = nullptr;
    QTableWidget* symbol_table = nullptr;
    QTableWidget* tag_table = nullptr;
    QGridLayout* quality_grid = nullptr;
    QTableWidget* audit_table = nullptr;
    QPushButton* export_journal_btn = nullptr;
    QPushButton* export_options_btn = nullptr;
    QTableWidget* options_table = nullptr;
    QPushButton* explore_btn = nullptr;
    QPushButton* website_btn = nullptr;

private:
    double scale() const;
    int scaled(int size) const;

    void build_ui();
    void build_dashboard_tab();
    void build_performance_tab();
    void build_journal_tab();
    void build_options_tab();
    QFrame* build_vantrelisk_hook();
    std::pair<QWidget*, QVBoxLayout*> scroll_tab();
    QFrame* section(const QString& title, QWidget* widget);
    // A report table that keeps `minimum_rows` rows in view; the tab's free height goes to its
    // tables.
    QTableWidget* table(int minimum_rows);

    void populate();
    void populate_summary_cards(const Json& summary);
    void populate_quality_cards(const Json& quality);
    QFrame* metric_card(const QString& label, const QString& value, const QString& detail, const QString& tone);
    void populate_tables();
    void fill_table(QTableWidget* table, const std::vector<ColumnSpec>& columns, const Json& rows);
    void clear_layout(QGridLayout* layout);
    QString tone_color(const QString& tone) const;

    void export_summary();
    void export_trades();
    void export_journal();
    void export_options();
    void run_export(const CsvExporter& exporter, const QString& default_name, const QString& label);
    std::optional<QString> save_path(const QString& default_name);
    void show_message(MessageKind kind, const QString& title, const QString& text);

    TradeStore* store_;
    UiSettings ui_;
    common::ThemePalette p_;
    bool is_dark_ = false;
    std::vector<TradeRecord> trades_;
    Json report_ = Json::object();
    common::UiPrompts prompts_ = common::UiPrompts::standard();
};

}  // namespace kestrava
