#pragma once
// The "Market Flag" tile: two clickable lines with the market-conditions reading (regime,
// composite, advisory; index point changes, subscores, date). It loads its own data once, 50 ms
// after it is first shown, on the global thread pool, scores on the GUI thread, and hands out the
// market flag for storage with a trade. A click or Return/Enter/Space opens the explanation.
#include <QGroupBox>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "base/json.h"
#include "market/market_conditions_scoring.h"
#include "shared/theme.h"
#include "shared/ui_settings_record.h"

class QLabel;
class QTimer;

namespace quote {
class QuoteClient;
}

namespace market {

class MarketConditionsWhyDialog;

// Two-line clickable market-conditions tile. Click to open detailed 'Why'.
class MarketConditionsGaugeCard : public QGroupBox {
    Q_OBJECT
public:
    // Without settings the stored appearance settings are loaded.
    explicit MarketConditionsGaugeCard(QWidget* parent = nullptr, const shared::UiSettings* ui_settings = nullptr);

    // The quote client of the loads; none: the process-wide client.
    void set_quote_client(std::shared_ptr<quote::QuoteClient> client);
    // Runs the explanation dialog; the default runs it modally. Tests answer it here.
    using WhyDialogRunner = std::function<void(MarketConditionsWhyDialog&)>;
    void set_why_dialog_runner(WhyDialogRunner runner);

    // Starts a background load unless one is running.
    void refresh();

    // The market flag of the held reading, rescored from the held snapshots. Without a reading:
    // the "not loaded yet" failure form, or (compute_if_missing) a synchronous load of the whole
    // universe on this thread.
    Json latest_market_flag_payload(bool compute_if_missing = false);

    QString level_color(int score) const;
    bool is_loading() const { return loading_; }
    const std::optional<MarketConditionsGaugeResult>& latest_result() const { return latest_result_; }
    QLabel* line1() const { return line1_; }
    QLabel* line2() const { return line2_; }
    void open_why_dialog();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build_ui();
    void on_snapshots_loaded(const Json& snapshots);
    void on_snapshots_failed(const QString& error_text);
    void apply_result(const MarketConditionsGaugeResult& result);
    QString color(const char* role, const char* fallback) const;
    double scale() const;

    shared::UiSettings ui_;
    shared::ThemePalette p_;
    bool is_dark_ = false;
    bool loading_ = false;
    std::optional<MarketConditionsGaugeResult> latest_result_;
    Json latest_snapshots_ = Json::object();
    QTimer* initial_refresh_timer_ = nullptr;
    bool initial_refresh_started_ = false;
    QLabel* line1_ = nullptr;
    QLabel* line2_ = nullptr;
    std::shared_ptr<quote::QuoteClient> client_;
    WhyDialogRunner why_runner_;
};

}  // namespace market
