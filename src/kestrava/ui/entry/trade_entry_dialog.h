#pragma once
// The modal "New Trade Entry" window: one new stock or option trade with its status, dates, fees,
// notes and thesis, the ticker's live market context looked up in the background, option legs
// built from strategy templates with advisory structure checks and entry totals, and on save the
// validated record with its entry snapshot stored in the journal. GUI thread only.
//
// The window lays out and connects its parts, each with one job: the market context
// (TradeEntryMarketPart: header card, snapshot and trend boxes, Market View, the lookup and the
// entry snapshot), the trade setup (TradeEntrySetupBox), the stock form (TradeEntryStockForm), the
// option legs (TradeEntryOptionLegs) and the thesis (TradeEntryThesisBox). It switches between the
// stock and option forms, opens the ticker search and the chain browser, and saves.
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

class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLayout;
class QStackedWidget;
class QTextEdit;

namespace kestrava {

class OptionLegEditor;
class TradeEntryMarketPart;
class TradeEntryOptionLegs;
class TradeEntrySetupBox;
class TradeEntryStockForm;
class TradeEntryThesisBox;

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

    shared::UiPrompts prompts = shared::UiPrompts::standard();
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
    const std::optional<trade::TradeRecord>& created_trade() const { return created_trade_; }

    // The form as a save would read it now.
    TradeEntryForm form() const;
    trade::OptionLegList collect_option_legs() const;
    std::optional<QString> validate() const;
    Json resolved_snapshot();
    const std::optional<SymbolLookupResult>& lookup_result() const;
    const QString& lookup_inflight_symbol() const;
    bool option_structure_warning() const;
    const Json& thesis_payload() const;
    const std::vector<OptionLegEditor*>& leg_rows() const;
    double scale() const { return scale_; }

    // Operations the buttons run; public so that tests can drive them.
    void save_trade();
    void lookup_symbol(bool force = true, bool show_empty_warning = true);
    void add_option_leg(const std::optional<trade::OptionLegRecord>& leg = std::nullopt);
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

    // Labels whose object names belong to the style sheet, for tests and screenshots. Every other
    // widget is found by its object name.
    const QLabel* mode_hint_label() const { return mode_hint_lbl_; }
    const QLabel* structure_hint_label() const;
    const QLabel* set_total_label() const;
    const QLabel* trade_total_label() const;

private:
    int px(int base) const;
    void build_ui();
    QLayout* build_title_row();
    QWidget* build_vantrelisk_hook();
    QGroupBox* build_notes_box();
    void connect_parts();
    void on_asset_type_changed();
    void on_status_changed();
    void on_inline_strategy_changed();

    TradeStore& store_;
    UiSettings ui_;
    double scale_ = 1.0;
    TradeEntryHooks hooks_;
    std::optional<trade::TradeRecord> created_trade_;

    TradeEntryMarketPart* market_ = nullptr;
    TradeEntrySetupBox* setup_ = nullptr;
    TradeEntryStockForm* stock_ = nullptr;
    TradeEntryOptionLegs* legs_ = nullptr;
    TradeEntryThesisBox* thesis_ = nullptr;
    QLabel* mode_hint_lbl_ = nullptr;
    QStackedWidget* mode_stack_ = nullptr;
    QTextEdit* notes_edit_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace kestrava
