#pragma once
// The "Market View" group: one ticker's spot, today's and seven-bar moves, distances from the
// 20/50/200-bar averages, the moving-average regime, the date of the data and the 90-day range,
// and optionally two small charts (today's 5-minute closes, the last seven daily closes). Each
// payload is fetched on the global pool and kept in this panel's own cache; a result for a symbol
// that is no longer current, or for a panel that is gone, is dropped. GUI thread only.
#include <QGroupBox>
#include <QString>

#include <map>
#include <memory>
#include <optional>

#include "market/share_entry_market_payload.h"
#include "shared/theme.h"
#include "shared/ui_settings_record.h"

class QLabel;

namespace quote {
class QuoteClient;
}

namespace market {

class ChartWidget;

// The least height of each of the two small charts at UI size 1.0, in pixels.
inline constexpr int MARKET_VIEW_CHART_MIN_HEIGHT = 160;

class ShareEntryMarketWidget : public QGroupBox {
    Q_OBJECT
public:
    // `ui_settings` none: the stored appearance settings.
    explicit ShareEntryMarketWidget(QWidget* parent = nullptr, const shared::UiSettings* ui_settings = nullptr,
                                    bool show_charts = true);

    // Shows the cached payload at once, or the loading line and starts a fetch; blank clears.
    void set_symbol(const QString& symbol);
    // The quote client of the fetches started from now on; none: the process-wide client.
    void set_quote_client(std::shared_ptr<quote::QuoteClient> client);
    // Back to the idle texts and empty charts; keeps the symbol and the cache.
    void clear();

    const QString& symbol() const { return symbol_; }
    bool has_cached(const QString& symbol) const { return cache_.count(symbol) != 0; }

    QLabel* summary_label() const { return summary_; }
    QLabel* company_name_label() const { return company_name_; }
    QLabel* spot_label() const { return spot_lbl_; }
    QLabel* today_label() const { return today_lbl_; }
    QLabel* move7_label() const { return move7_lbl_; }
    QLabel* ma20_label() const { return ma20_lbl_; }
    QLabel* ma50_label() const { return ma50_lbl_; }
    QLabel* ma200_label() const { return ma200_lbl_; }
    QLabel* meta_label() const { return meta_; }
    QLabel* intraday_title() const { return chart_intraday_title_; }
    QLabel* intraday_meta() const { return chart_intraday_meta_; }
    ChartWidget* intraday_chart() const { return chart_intraday_; }
    QLabel* daily7_title() const { return chart_7d_title_; }
    QLabel* daily7_meta() const { return chart_7d_meta_; }
    ChartWidget* daily7_chart() const { return chart_7d_; }

    // Value texts and colours, shared with tests.
    static QString fmt_pct(std::optional<double> value);
    QString color(std::optional<double> value) const;
    QString fmt_dist(const QString& label, std::optional<double> pct) const;

signals:
    // After a payload is shown (its spot, none when unknown) and after a failed load (none).
    void spot_updated(const QString& symbol, std::optional<double> spot);

private:
    void build_ui();
    struct ChartCard {
        QWidget* card;
        QLabel* title;
        QLabel* meta;
        ChartWidget* chart;
    };
    ChartCard build_chart_card(const QString& title, const QString& subtitle);
    void on_payload_ready(const QString& symbol, const ShareEntryMarketPayload& payload);
    void on_payload_failed(const QString& symbol, const QString& error);
    void apply_payload(const ShareEntryMarketPayload& payload);
    static void clear_chart(ChartWidget* chart);
    QString role(const char* name, const char* fallback) const;
    int scaled(int base) const;

    shared::UiSettings ui_;
    shared::ThemePalette p_;
    bool is_dark_ = false;
    bool show_charts_ = true;
    QString symbol_;
    std::map<QString, ShareEntryMarketPayload> cache_;
    std::shared_ptr<quote::QuoteClient> client_;

    QLabel* summary_ = nullptr;
    QLabel* company_name_ = nullptr;
    QLabel* spot_lbl_ = nullptr;
    QLabel* today_lbl_ = nullptr;
    QLabel* move7_lbl_ = nullptr;
    QLabel* ma20_lbl_ = nullptr;
    QLabel* ma50_lbl_ = nullptr;
    QLabel* ma200_lbl_ = nullptr;
    QLabel* chart_intraday_title_ = nullptr;
    QLabel* chart_intraday_meta_ = nullptr;
    ChartWidget* chart_intraday_ = nullptr;
    QLabel* chart_7d_title_ = nullptr;
    QLabel* chart_7d_meta_ = nullptr;
    ChartWidget* chart_7d_ = nullptr;
    QLabel* meta_ = nullptr;
};

}  // namespace market
