#pragma once
// The trade entry's market context: the pinned header card (market status and gauge, the company
// line and profile), the "Market Snapshot" box, the Market View panel and the "90-Day Trend
// Context" box, filled by a background lookup of the ticker. Only the answer for the most
// recently asked ticker counts; a failure shows dashes and is reported. At save it gives the
// entry snapshot, looking the ticker up again when the held answer is for another one.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "base/json.h"
#include "kestrava/app/ui_settings.h"
#include "kestrava/entry/market_lookup_task.h"
#include "kestrava/refresh/market_data.h"
#include "shared/widgets/ui_prompts.h"

class QGroupBox;
class QLabel;
class QWidget;

namespace market {
class CompanyInfoWidget;
class MarketConditionsGaugeCard;
class MarketDataStatusWidget;
class ShareEntryMarketWidget;
class UnderlyingMovingAverageChart;
}  // namespace market

namespace kestrava {

class TradeEntryMarketPart : public QObject {
    Q_OBJECT
public:
    // The market flag for the entry snapshot; may throw.
    using MarketFlag = std::function<Json()>;

    // `ui_settings` must outlive the part; `window` parents its widgets and its warnings.
    // `lookup` none: lookup_symbol_context; `market_flag` none: the gauge's flag, fetched when it
    // has not loaded.
    TradeEntryMarketPart(const UiSettings* ui_settings, double scale, QWidget* window, SymbolLookup lookup,
                         MarketFlag market_flag, shared::UiPrompts::Notice warning);

    // The widgets, made in the window's order by these calls and placed by the window.
    QWidget* build_header();
    QGroupBox* build_quote_box();
    QGroupBox* build_trend_box();
    QWidget* build_market_view();

    // Starts a lookup of `symbol` (trimmed, upper-cased, not empty) unless, without `force`, the
    // held answer is already a good one for it.
    bool needs_lookup(const QString& symbol, bool force) const;
    void start_lookup(const QString& symbol);
    void on_lookup_ready(const QString& symbol, const SymbolLookupResult& result);
    void on_lookup_failed(const QString& symbol, const QString& error_text);

    // The entry snapshot of `symbol` for the save.
    Json resolved_snapshot(const QString& symbol);

    const std::optional<SymbolLookupResult>& lookup_result() const { return lookup_result_; }
    const QString& lookup_inflight_symbol() const { return lookup_inflight_symbol_; }

    static QString fmt_num(const Json& value);
    static QString fmt_pct(const Json& value);

signals:
    // The spot price of an applied lookup (the chart's last close when it has one), offered
    // once per lookup as a stock trade's entry price.
    void spot_found(double price);

private:
    // The spot the trend line shows, or none when it found no number.
    std::optional<double> refresh_ma_context(const SymbolLookupResult& result);
    int px(int base) const;

    const UiSettings* ui_ = nullptr;
    double scale_ = 1.0;
    QWidget* window_ = nullptr;
    SymbolLookup lookup_;
    MarketFlag market_flag_;
    shared::UiPrompts::Notice warning_;
    std::optional<SymbolLookupResult> lookup_result_;
    QString lookup_inflight_symbol_;

    market::MarketDataStatusWidget* market_status_ = nullptr;
    market::MarketConditionsGaugeCard* market_gauge_ = nullptr;
    market::CompanyInfoWidget* company_info_ = nullptr;
    QLabel* profile_company_lbl_ = nullptr;
    QLabel* company_lbl_ = nullptr;
    QLabel* spot_lbl_ = nullptr;
    QLabel* prev_close_lbl_ = nullptr;
    QLabel* as_of_lbl_ = nullptr;
    QLabel* context_line_ = nullptr;
    market::UnderlyingMovingAverageChart* ma_chart_ = nullptr;
    market::ShareEntryMarketWidget* market_view_ = nullptr;
};

}  // namespace kestrava
