#pragma once
// The modal "New Trade Entry" window: one new stock or option trade with its status, dates, fees,
// notes and thesis, the ticker's live market context looked up in the background, option legs
// built from strategy templates with advisory structure checks and entry totals, and on save the
// validated record with its entry snapshot stored in the journal. GUI thread only.
#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "base/json.h"
#include "kestrava/app/ui_settings.h"
#include "kestrava/entry/market_lookup_task.h"
#include "kestrava/entry/trade_entry_form.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/refresh/market_data.h"
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"

class QDateTimeEdit;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTextEdit;
class QVBoxLayout;

namespace common {
class CompanyInfoWidget;
class MarketConditionsGaugeCard;
class MarketDataStatusWidget;
class ShareEntryMarketWidget;
class UnderlyingMovingAverageChart;
}  // namespace common

namespace kestrava {

class ChoiceButtonGroup;
class OptionLegEditor;

// The secondary dialogs and services the window reaches, replaceable by tests.
struct TradeEntryHooks {
    // The chosen chain contract, or none when the browser was cancelled.
    using ChainLookup =
        std::function<std::optional<Json>(QWidget* parent, const QString& symbol, const QString& right)>;
    // The picked tickers; empty when the search was cancelled.
    using TickerSearch = std::function<QStringList(QWidget* parent, const UiSettings& settings)>;
    // The new thesis payload, or none when the builder was cancelled.
    using ThesisBuilder = std::function<std::optional<Json>(QWidget* parent, const Json& payload)>;
    // The market flag for the entry snapshot; may throw.
    using MarketFlag = std::function<Json()>;

    common::UiPrompts prompts = common::UiPrompts::standard();
    SymbolLookup lookup;           // none: lookup_symbol_context
    ChainLookup chain_lookup;      // none: OptionChainLookupDialog
    TickerSearch ticker_search;    // none: TickerLookupDialog
    ThesisBuilder thesis_builder;  // none: TradeThesisDialog
    MarketFlag market_flag;        // none: the gauge's flag, fetched when it has not loaded
};

class TradeEntryDialog : public QDialog {
    Q_OBJECT
public:
    static const QString DEFAULT_OPTION_HINT;

    TradeEntryDialog(TradeStore& store, const UiSettings& ui_settings, QWidget* parent = nullptr,
                     TradeEntryHooks hooks = {});

    // The minimum window size asked for at a UI scale, before the screen guard fits it.
    static QSize minimum_size_for_scale(double scale);

    // The trade that was saved; none unless the run ended accepted.
    const std::optional<TradeRecord>& created_trade() const { return created_trade_; }

    // The form as a save would read it now.
    TradeEntryForm form() const;
    std::vector<OptionLegRecord> collect_option_legs() const;
    std::optional<QString> validate() const;
    Json resolved_snapshot();
    const std::optional<SymbolLookupResult>& lookup_result() const { return lookup_result_; }
    const QString& lookup_inflight_symbol() const { return lookup_inflight_symbol_; }
    bool option_structure_warning() const { return option_structure_warning_; }
    const Json& thesis_payload() const { return thesis_payload_; }
    const std::vector<OptionLegEditor*>& leg_rows() const { return leg_rows_; }
    double scale() const { return scale_; }

    // Operations the buttons run; public so that tests can drive them.
    void save_trade();
    void lookup_symbol(bool force = true, bool show_empty_warning = true);
    void add_option_leg(const std::optional<OptionLegRecord>& leg = std::nullopt);
    void remove_option_leg(OptionLegEditor* row);
    void apply_option_template();
    void open_chain_lookup(OptionLegEditor* row = nullptr);
    void open_ticker_lookup();
    void open_thesis_builder();
    void clear_thesis();
    // Applies a lookup answer as if it came from the pool.
    void on_lookup_ready(const QString& symbol, const SymbolLookupResult& result);
    void on_lookup_failed(const QString& symbol, const QString& error_text);

    static QString fmt_num(const Json& value);
    static QString fmt_pct(const Json& value);

    // Labels whose object names belong to the style sheet, for tests and screenshots.
    const QLabel* mode_hint_label() const { return mode_hint_lbl; }
    const QLabel* structure_hint_label() const { return option_structure_hint; }
    const QLabel* set_total_label() const { return option_set_total_lbl; }
    const QLabel* trade_total_label() const { return option_trade_total_lbl; }

private:
    // The form's widgets. Tests find them by object name; the hint and totals labels carry the
    // style's shared object names, so they are reached through the accessors above.
    QLineEdit* symbol_edit = nullptr;
    QPushButton* load_btn = nullptr;
    QPushButton* lookup_ticker_btn = nullptr;
    ChoiceButtonGroup* asset_type_buttons = nullptr;
    ChoiceButtonGroup* status_buttons = nullptr;
    ChoiceButtonGroup* strategy_buttons = nullptr;
    QLabel* strategy_label = nullptr;
    QDateTimeEdit* opened_dt = nullptr;
    QDateTimeEdit* closed_dt = nullptr;
    QLabel* closed_dt_label = nullptr;
    QDoubleSpinBox* fees_spin = nullptr;
    QTextEdit* notes_edit = nullptr;
    QLabel* mode_hint_lbl = nullptr;
    QStackedWidget* mode_stack = nullptr;
    ChoiceButtonGroup* stock_side_buttons = nullptr;
    QDoubleSpinBox* stock_qty = nullptr;
    QDoubleSpinBox* stock_entry_price = nullptr;
    QDoubleSpinBox* stock_exit_price = nullptr;
    QLabel* stock_exit_label = nullptr;
    QLabel* option_structure_hint = nullptr;
    QPushButton* apply_template_btn = nullptr;
    QPushButton* add_leg_btn = nullptr;
    QVBoxLayout* legs_list_layout = nullptr;
    QLabel* option_set_total_lbl = nullptr;
    QLabel* option_trade_total_lbl = nullptr;
    QLabel* option_totals_hint_lbl = nullptr;
    QPushButton* thesis_btn = nullptr;
    QPushButton* clear_thesis_btn = nullptr;
    QLabel* thesis_summary_lbl = nullptr;
    QLabel* profile_company_lbl = nullptr;
    QLabel* company_lbl = nullptr;
    QLabel* spot_lbl = nullptr;
    QLabel* prev_close_lbl = nullptr;
    QLabel* as_of_lbl = nullptr;
    QLabel* context_line = nullptr;
    QScrollArea* scroll = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* save_btn = nullptr;
    common::MarketDataStatusWidget* market_status = nullptr;
    common::MarketConditionsGaugeCard* market_gauge = nullptr;
    common::CompanyInfoWidget* company_info = nullptr;
    common::ShareEntryMarketWidget* market_view = nullptr;
    common::UnderlyingMovingAverageChart* ma_chart = nullptr;

    int px(int base) const;
    void build_ui();
    QWidget* build_context_header();
    QLayout* build_title_row();
    QGroupBox* build_trade_setup();
    QLayout* build_details_row();
    QGroupBox* build_quote_box();
    QGroupBox* build_trend_box();
    void connect_form_signals();
    QWidget* build_stock_form();
    QWidget* build_option_form();
    QWidget* build_vantrelisk_hook();
    void on_asset_type_changed();
    void on_status_changed();
    void on_inline_strategy_changed();
    void on_symbol_edit_finished();
    void on_leg_changed();
    void clear_option_legs();
    void renumber_option_legs();
    void refresh_option_structure_advice();
    void refresh_option_totals();
    void refresh_ma_context(const SymbolLookupResult& result);
    void refresh_thesis_summary();
    bool is_option_mode() const;
    bool is_closed_status() const;

    TradeStore& store_;
    UiSettings ui_;
    double scale_ = 1.0;
    TradeEntryHooks hooks_;
    std::optional<TradeRecord> created_trade_;
    std::optional<SymbolLookupResult> lookup_result_;
    QString lookup_inflight_symbol_;
    Json thesis_payload_ = Json::object();
    std::vector<OptionLegEditor*> leg_rows_;
    bool option_structure_warning_ = false;
    bool legs_hand_edited_ = false;  // a card was changed since the legs were last rebuilt
    bool rebuilding_legs_ = false;
};

}  // namespace kestrava
