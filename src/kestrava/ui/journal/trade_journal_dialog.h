#pragma once
// The trade journal window: every saved trade in a filterable table with a metric strip, a detail
// pane of the selected trade, the entry actions that change a trade and save it at once, and a
// background re-marking of open trades whose live snapshots are stored.
//
// The window lays out and connects its parts, each with one job: the filter row
// (JournalFiltersWidget), the table model and its filter proxy (JournalTableModel,
// JournalFilterProxy) sized by JournalColumnSizer, the metric strip (JournalMetricsStrip), the
// detail pane (JournalDetailPane), the record actions (JournalTradeActions) and the live refresh
// (JournalLiveRefresh). It keeps the loaded trades and the selection.
//
// Stored trades are re-read by id wherever one is changed: an action works on the store's latest
// copy (and refuses a trade that is gone), and a refresh result only carries its live snapshot
// onto a trade that nobody changed meanwhile. Every store error is shown and leaves the window as
// it was; a journal file that cannot be read is named as such above the empty table.
//
// The window shows at once, "Loading the journal…" over its empty table, and fills in when the
// trades and their rows are in: the journal is read, and its rows made and measured, on a pool
// thread. While a read of the journal runs in the background (the program's first read, a
// settlement), the window reads nothing itself but waits for that read; a read that settled
// trades in the background makes it show them as stored now.
#include "kestrava/app/ui_settings.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/journal_dialog_hooks.h"
#include "shared/widgets/ui_prompts.h"

#include <QDialog>
#include <QSize>
#include <QStringList>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableView;
class QTextBrowser;

namespace market {
class CompanyInfoWidget;
class MarketConditionsGaugeCard;
class MarketDataStatusWidget;
class ShareEntryMarketWidget;
}  // namespace market

namespace kestrava {

struct JournalLoad;
class BackgroundRefreshController;
class ChoiceButtonGroup;
class FirstPaintTrigger;
class JournalColumnSizer;
struct JournalColumnAdvances;
class JournalDetailPane;
class JournalFilterProxy;
class JournalFiltersWidget;
class JournalLiveRefresh;
class JournalMetricsStrip;
class JournalReadProblemBanner;
class JournalTableModel;
class JournalTradeActions;
struct JournalRow;
struct JournalTableRows;
struct ReloadedJournal;
class RefreshStatusBanner;
using market::CompanyInfoWidget;
using market::MarketConditionsGaugeCard;
using market::MarketDataStatusWidget;
using market::ShareEntryMarketWidget;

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

    // Reads the journal into the table on a pool thread (after the background read of the
    // journal, while one runs), and then, with `refresh_live`, refreshes the visible rows.
    void reload_trades(bool refresh_live = false);
    // True until the rows of the read asked for are shown: while the window opens, and while it
    // waits for a background read of the journal.
    bool loading() const { return loading_; }
    // True while a reload's rows are made beside the rows shown, which stay until they come.
    bool reloading() const { return background_reloads_ > 0; }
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

    const std::optional<trade::TradeRecord>& current_trade() const { return current_trade_; }
    std::vector<trade::TradeRecord> filtered_trades() const;
    BackgroundRefreshController* refresh_controller() const;
    // True from a live refresh's start (or while one waits for the trades to run over) until its
    // results are stored and shown in the table.
    bool live_refresh_running() const;
    // Why the journal file could not be read at the last reload or action ("" when it was read);
    // the window shows it above the table.
    QString read_problem() const;

    // Widgets the tests and screenshots read.
    QTableView* table() const { return table_; }
    QLineEdit* search_edit() const;
    ChoiceButtonGroup* type_filter() const;
    ChoiceButtonGroup* status_filter_buttons() const;
    QLabel* filter_summary() const { return filter_summary_; }
    QLabel* metric_label(int index) const;  // 0 rows, 1 active, 2 closed, 3 known P/L
    QLabel* headline() const;
    QLabel* summary() const;
    QLabel* progress() const;
    QTextBrowser* snapshot_browser() const;
    QTextBrowser* notes_browser() const;
    QPushButton* action_button(int index) const;  // 0 journal, 1 stock, 2 add leg, 3 close leg
    QPushButton* market_view_button() const;

    // The thesis and notes text (rich text; every stored value escaped).
    static QString notes_html(const trade::TradeRecord& trade);
    // The stored-progress line of the detail pane.
    static QString stored_progress_text(const trade::TradeRecord& trade);

signals:
    // A live refresh has ended and the table shows what it stored (at once when it stored
    // nothing); not after a run the window's closing cancelled.
    void live_refresh_shown();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui();
    QWidget* build_header(QWidget* parent);
    QWidget* build_controls(QWidget* parent);
    QTableView* build_table(QWidget* parent);
    void connect_parts();
    // Hands one memo of quote-service answers to the parts that fetch while the window opens.
    void share_opening_answers();
    // The table and problem banner showing a read (`rows` built from trades_; an unreadable file
    // leaves them empty and says why). `measured`: the rows' texts measured beforehand, or null.
    void show_loaded(const QString& problem, JournalTableRows rows, const JournalColumnAdvances* measured = nullptr);
    // What follows a change of the model's rows: the read's problem, the column widths.
    void show_rows_changed(const QString& problem, const JournalColumnAdvances* measured);
    // A reload, then `trade_id` selected (once the trades have arrived).
    void reload_and_select(const QString& trade_id);
    // Asks the journal loader for the trades and shows the window as loading until they arrive.
    void wait_for_journal(bool refresh_live);
    void ask_journal_loader();
    // Reads the journal, unless `read` holds its trades already, and makes and measures their
    // rows on a pool thread; show_read() shows them.
    void read_in_background(quint64 reload, const JournalLoad* read);
    // The rows of `reload` shown, unless a later read was asked for or the window closed.
    void show_read(quint64 reload, ReloadedJournal loaded);
    // The controls that need the trades, and the table's placeholder, as `loading` asks.
    void show_loading(bool loading);
    void on_selection_changed();
    void show_empty_state();
    void on_trade_saved(const QString& trade_id);
    void on_refresh_finished(bool refreshed_any, const QString& save_error, const QStringList& failures);
    void let_go_of_stored(const std::vector<LiveSnapshotUpdate>& updates);
    // A reload whose read and rows are made on a pool thread, shown with `keep_id` selected unless
    // another reload came first (the journal loader's, when one is asked for or under way).
    void reload_in_background(const QString& keep_id);
    // Says live_refresh_shown() once no refresh asked for is running or waiting to be shown.
    void note_refresh_shown();
    QString selected_trade_id() const;
    int visible_row_of(const QString& trade_id) const;

    TradeStore& store_;
    UiSettings ui_;
    QString status_filter_;
    bool is_dark_ = true;
    bool filtering_ = false;
    bool loading_ = false;                // the rows of a read asked for are not shown yet
    bool loader_waiting_ = false;         // that read is the journal loader's, and it has not answered
    bool read_again_after_load_ = false;  // a reload was asked for after the read shown next
    bool refresh_after_load_ = false;
    bool refresh_after_reload_ = false;  // the visible rows are refreshed once a background reload is shown
    QString select_after_load_;
    QString reselect_id_;           // the trade shown before the rows were replaced, for the filter pass after
    quint64 selections_shown_ = 0;  // counts the selection handler's passes
    quint64 reloads_ = 0;           // counts the reloads begun; a background one shows only if still the last
    int background_reloads_ = 0;    // under way
    bool refresh_unshown_ = false;  // a refresh was started whose results are not shown yet
    FirstPaintTrigger* open_refresh_ = nullptr;    // the open-time refresh, after the table's first paint of the rows
    std::optional<quint64> metrics_rows_version_;  // the visible rows the metric strip sums
    // The store's own records, lent read-only: the model's row i is *(*trades_)[i]. The selection
    // and every action work on copies, so nothing here changes what the store keeps. While a
    // refresh's write replaces records, their places are empty (let_go_of_stored). The list is
    // shared with the pool threads that read it (a refresh's list of the visible trades, a
    // reload's changes), and copied before a change while one does.
    using LentTrades = std::vector<std::shared_ptr<const trade::TradeRecord>>;
    std::shared_ptr<LentTrades> trades_ = std::make_shared<LentTrades>();
    std::optional<trade::TradeRecord> current_trade_;
    // The loaded record the detail pane shows; a filter pass that leaves it selected keeps the
    // pane as it is instead of drawing the same trade again.
    std::shared_ptr<const trade::TradeRecord> shown_record_;
    // Set when the window closes: the work it started on pool threads stops early, and what it
    // hands back is dropped.
    std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
    std::future<void> pixels_faulted_;  // the window's pixels faulted in beside its opening

    MarketDataStatusWidget* market_status_ = nullptr;
    CompanyInfoWidget* company_info_ = nullptr;
    MarketConditionsGaugeCard* market_gauge_ = nullptr;
    QLabel* filter_summary_ = nullptr;
    JournalReadProblemBanner* read_problem_ = nullptr;
    JournalMetricsStrip* metrics_ = nullptr;
    JournalFiltersWidget* filters_ = nullptr;
    QPushButton* new_trade_btn_ = nullptr;
    QPushButton* refresh_btn_ = nullptr;
    QPushButton* refresh_live_btn_ = nullptr;
    RefreshStatusBanner* refresh_banner_ = nullptr;
    QScrollArea* page_scroll_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* loading_label_ = nullptr;  // over the empty table while the rows are made
    JournalTableModel* model_ = nullptr;
    JournalFilterProxy* proxy_ = nullptr;
    JournalColumnSizer* column_sizer_ = nullptr;
    JournalDetailPane* detail_ = nullptr;
    JournalTradeActions* actions_ = nullptr;
    JournalLiveRefresh* live_ = nullptr;
};

}  // namespace kestrava
