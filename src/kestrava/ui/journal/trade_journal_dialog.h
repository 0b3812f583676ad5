#pragma once
// The trade journal window: every saved trade in a filterable table with a metric strip, a detail
// pane of the selected trade, the entry actions that change a trade and save it at once, and a
// background re-marking of open trades whose live snapshots are stored.
//
// Stored trades are re-read by id wherever one is changed: an action works on the store's latest
// copy (and refuses a trade that is gone), and a refresh result only carries its live snapshot
// onto a trade that nobody changed meanwhile. Every store error is shown and leaves the window as
// it was.
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/journal_dialog_hooks.h"
#include "shared/widgets/ui_prompts.h"
#include "kestrava/app/ui_settings.h"

#include <QDialog>
#include <QSize>
#include <QStringList>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTextBrowser;

namespace common {
class CompanyInfoWidget;
class MarketConditionsGaugeCard;
class MarketDataStatusWidget;
class ShareEntryMarketWidget;
}  // namespace common

namespace kestrava {

class BackgroundRefreshController;
class ChoiceButtonGroup;
class JournalColumnSizer;
class JournalFilterProxy;
class JournalTableModel;
class RefreshStatusBanner;
using common::CompanyInfoWidget;
using common::MarketConditionsGaugeCard;
using common::MarketDataStatusWidget;
using common::ShareEntryMarketWidget;

class TradeJournalDialog : public QDialog {
    Q_OBJECT
public:
    // `status_filter` (any spelling normalize_status knows) fixes the listed status.
    TradeJournalDialog(TradeStore& store, const UiSettings& ui_settings, const QString& status_filter = QString(),
                       QWidget* parent = nullptr, UiPrompts prompts = UiPrompts::standard(),
                       std::optional<JournalDialogHooks> hooks = std::nullopt);
    ~TradeJournalDialog() override;

    static QString title_for_filter(const QString& status_filter);
    // The sizes asked for at a UI scale, before a small screen caps them.
    static QSize minimum_size_for_scale(double scale);
    static QSize first_size_for_scale(double scale);

    void reload_trades(bool refresh_live = false);
    void apply_filters();
    void refresh_visible_live_values();
    void refresh_current_trade_live();
    void select_trade_id(const QString& trade_id);

    void add_journal_entry();
    void apply_stock_transaction();
    void add_option_leg();
    void close_option_leg();
    void open_new_trade();
    void open_market_view();
    void open_trade_summary();

    const std::optional<TradeRecord>& current_trade() const { return current_trade_; }
    std::vector<TradeRecord> filtered_trades() const;
    BackgroundRefreshController* refresh_controller() const { return refresh_controller_; }
    // Why the journal file could not be read at the last reload ("" when it was read); the window
    // shows it above the table.
    QString read_problem() const;

    // Widgets the tests and screenshots read.
    QTableView* table() const { return table_; }
    QLineEdit* search_edit() const { return search_edit_; }
    ChoiceButtonGroup* type_filter() const { return type_filter_; }
    ChoiceButtonGroup* status_filter_buttons() const { return status_filter_buttons_; }
    QLabel* filter_summary() const { return filter_summary_; }
    QLabel* metric_label(int index) const;  // 0 rows, 1 active, 2 closed, 3 known P/L
    QLabel* headline() const { return headline_; }
    QLabel* summary() const { return summary_; }
    QLabel* progress() const { return progress_; }
    QTextBrowser* snapshot_browser() const { return snapshot_browser_; }
    QTextBrowser* notes_browser() const { return notes_browser_; }
    QPushButton* action_button(int index) const;  // 0 journal, 1 stock, 2 add leg, 3 close leg
    QPushButton* market_view_button() const { return market_view_btn_; }

    // The thesis and notes text (rich text; every stored value escaped).
    static QString notes_html(const TradeRecord& trade);
    // The stored-progress line of the detail pane.
    static QString stored_progress_text(const TradeRecord& trade);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui();
    QWidget* metric_card(QLabel* value_label, const QString& title);
    void on_selection_changed();
    void render_trade_detail(const TradeRecord& trade);
    void refresh_action_buttons(const TradeRecord* trade);
    void show_empty_state();
    void update_metric_strip();
    // Reads the journal into the table; an unreadable file leaves it empty and shows why.
    void load_from_store();
    void show_read_problem(const QString& problem);
    int visible_row_of(const QString& trade_id) const;
    void apply_live_refresh_results(std::vector<TradeRecord> refreshed, const QStringList& failures, bool cancelled);
    void start_refresh(std::vector<TradeRecord> clones, const QString& run_label, const QString& success_label);
    // The store's copy of a trade (or of the selected one), or nothing after a warning when it is
    // gone.
    std::optional<TradeRecord> stored_trade(const QString& trade_id, const QString& title);
    std::optional<TradeRecord> stored_copy_of_current(const QString& title);
    // Saves, reloads and reselects; a store error is shown and nothing else changes.
    bool persist_trade_update(TradeRecord& trade, const QString& title);
    void warn(const QString& title, const QString& text);
    QString selected_trade_id() const;

    TradeStore& store_;
    UiSettings ui_;
    UiPrompts prompts_;
    JournalDialogHooks hooks_;
    QString status_filter_;
    bool is_dark_ = true;
    bool filtering_ = false;
    std::vector<TradeRecord> trades_;
    std::optional<TradeRecord> current_trade_;

    MarketDataStatusWidget* market_status_ = nullptr;
    CompanyInfoWidget* company_info_ = nullptr;
    MarketConditionsGaugeCard* market_gauge_ = nullptr;
    QLabel* filter_summary_ = nullptr;
    QWidget* read_problem_box_ = nullptr;
    QLabel* read_problem_ = nullptr;
    QLabel* total_value_ = nullptr;
    QLabel* open_value_ = nullptr;
    QLabel* closed_value_ = nullptr;
    QLabel* pl_value_ = nullptr;
    QLineEdit* search_edit_ = nullptr;
    ChoiceButtonGroup* type_filter_ = nullptr;
    ChoiceButtonGroup* status_filter_buttons_ = nullptr;
    QPushButton* new_trade_btn_ = nullptr;
    QPushButton* refresh_btn_ = nullptr;
    QPushButton* refresh_live_btn_ = nullptr;
    RefreshStatusBanner* refresh_banner_ = nullptr;
    QTableView* table_ = nullptr;
    JournalTableModel* model_ = nullptr;
    JournalFilterProxy* proxy_ = nullptr;
    JournalColumnSizer* column_sizer_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* progress_ = nullptr;
    QPushButton* add_entry_btn_ = nullptr;
    QPushButton* stock_txn_btn_ = nullptr;
    QPushButton* add_leg_btn_ = nullptr;
    QPushButton* close_leg_btn_ = nullptr;
    ShareEntryMarketWidget* market_view_ = nullptr;
    QPushButton* market_view_btn_ = nullptr;
    QTextBrowser* snapshot_browser_ = nullptr;
    QTextBrowser* notes_browser_ = nullptr;
    BackgroundRefreshController* refresh_controller_ = nullptr;
};

}  // namespace kestrava
