#pragma once
// The market-data status strip: a coloured dot, the US session with the expected data quality
// ("Market Open — Data: Very Good") and a chip naming the quote feed when one is known. The
// verdict comes from the clock alone (New York session, Chicago feed-gap window), optionally
// blended with a sampled option chain. It recomputes on its own timer and does no input or
// output on a refresh. GUI thread only.
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "base/json.h"
#include "option_chain/chain_quality_sample.h"
#include "option_chain/market_data_status.h"
#include "shared/theme.h"
#include "shared/ui_settings_record.h"

class QLabel;
class QTimer;

namespace market {

class MarketDataStatusWidget : public QWidget {
    Q_OBJECT
public:
    // The current time; tests set their own.
    using UtcClock = std::function<QDateTime()>;

    // Without settings the stored appearance settings are loaded. The refresh period is at least
    // 10 seconds (a fraction is cut off).
    explicit MarketDataStatusWidget(QWidget* parent = nullptr,
                                    const QString& tz_name = QStringLiteral("America/New_York"),
                                    double refresh_seconds = 60, const shared::UiSettings* ui_settings = nullptr,
                                    UtcClock clock = {});

    // The ticker named in the tooltip (trimmed, upper case; blank: none). Drops the chain sample.
    void set_symbol(const QString& symbol);
    void clear_chain_quality_sample();
    // Samples `rows` (option chain row mappings) and blends the result into the status; the feed
    // label comes from the statistics' provider_source_label, else from the rows' own tags.
    void set_chain_quality_sample(const std::vector<Json>& rows, const Json& load_stats = Json(),
                                  int sample_limit = option_chain::DEFAULT_CHAIN_SAMPLE_LIMIT);
    void set_chain_quality_sample(const option_chain::ChainResult& chain,
                                  int sample_limit = option_chain::DEFAULT_CHAIN_SAMPLE_LIMIT);

    // Recomputes and repaints; the timer's slot.
    void refresh_now();

    void set_clock(UtcClock clock);

    // For tests and embedding windows.
    const std::optional<option_chain::MarketDataStatus>& last_status() const { return last_status_; }
    const std::optional<QString>& symbol() const { return symbol_; }
    const QString& provider_label() const { return provider_label_; }
    const std::optional<option_chain::ChainQualitySample>& chain_sample() const { return chain_sample_; }
    int refresh_seconds() const { return refresh_seconds_; }
    QLabel* dot_label() const { return dot_; }
    QLabel* text_label() const { return text_; }
    QLabel* feed_label() const { return feed_; }
    QTimer* refresh_timer() const { return timer_; }
    // The colour of a level in this strip's theme.
    QString level_color(const QString& level) const;

signals:
    void status_changed(const option_chain::MarketDataStatus& status);

private:
    void apply(const option_chain::MarketDataStatus& status, const QDateTime& now_et);
    QString muted_color() const;

    shared::ThemePalette palette_;
    bool is_dark_ = false;
    QByteArray tz_name_;
    int refresh_seconds_ = 60;
    std::optional<QString> symbol_;
    std::optional<option_chain::ChainQualitySample> chain_sample_;
    QString provider_label_;
    std::optional<option_chain::MarketDataStatus> last_status_;
    UtcClock clock_;
    QLabel* dot_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* feed_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace market
