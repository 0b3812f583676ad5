#pragma once
// The moving-average panel: for one underlying symbol a title, the 90-day summary line, a bar of
// seven movement labels (Today, Prev, 7D ... 90D) and a chart of the last six months of closes
// with their 20-, 50- and 200-day averages. It loads a year of daily bars synchronously (with the
// quote client's time-out) and keeps the market snapshot of the load. GUI thread only.
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "base/json.h"
#include "shared/theme.h"
#include "shared/ui_settings_record.h"

class QLabel;
class QResizeEvent;

namespace quote {
class QuoteClient;
}

namespace market {

class ChartWidget;

// Trailing daily bars the panel plots (about six months).
inline constexpr int CHART_WINDOW_DAYS = 126;
// The chart's least height at UI size 1.0, in pixels.
inline constexpr int MA_CHART_MIN_HEIGHT = 150;

class UnderlyingMovingAverageChart : public QWidget {
    Q_OBJECT
public:
    explicit UnderlyingMovingAverageChart(QWidget* parent = nullptr, const shared::UiSettings* ui_settings = nullptr);

    // The quote client used by show_for_symbol; none: the process-wide client.
    void set_quote_client(std::shared_ptr<quote::QuoteClient> client);

    // Loads `symbol` (as given) and redraws the bar, the summary line and the chart. A load that
    // fails empties them, so nothing of an earlier symbol stays on screen under the new one.
    void show_for_symbol(const QString& symbol);
    // Forgets the stored snapshot and empties the chart.
    void clear();

    // A copy of the last market snapshot; an empty mapping when there is none or when `symbol`
    // (trimmed, upper-cased, when not blank) names another symbol.
    Json latest_snapshot(const QString& symbol = QString()) const;

    // The movement bar from a close series (oldest first) and the bars' dates; also writes or
    // empties the 90-day summary line.
    void update_movement_bar_from_close(const std::vector<double>& close, const std::vector<QDateTime>& dates = {});
    void set_90d_summary_from_close(const std::vector<double>& close, const std::vector<QDateTime>& dates = {});

    QString pos_color() const;
    QString neg_color() const;
    QString muted_color() const;

    // For embedding windows and tests.
    ChartWidget* chart() const { return chart_; }
    QLabel* title_label() const { return title_; }
    QLabel* summary_label() const { return move_lbl_90d_summary_; }
    // Today, Prev, 7D, 15D, 30D, 60D, 90D.
    const std::array<QLabel*, 7>& movement_labels() const { return move_labels_; }
    const QString& symbol() const { return symbol_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reflow_movement_bar();
    void set_move_label(QLabel* lbl, const QString& name, std::optional<double> price_now,
                        std::optional<double> price_then, const QString& display = QStringLiteral("now"));
    void show_nothing();

    shared::UiSettings ui_;
    shared::ThemePalette p_;
    bool is_dark_ = false;
    QString symbol_;
    bool has_symbol_ = false;
    Json latest_snapshot_ = Json::object();
    std::shared_ptr<quote::QuoteClient> client_;

    QLabel* title_ = nullptr;
    QWidget* move_bar_ = nullptr;
    std::array<QLabel*, 7> move_labels_{};
    int move_bar_columns_ = 0;  // labels per row of the bar as last laid out
    QLabel* move_lbl_90d_summary_ = nullptr;
    ChartWidget* chart_ = nullptr;
};

}  // namespace market
