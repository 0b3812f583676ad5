#pragma once
// The four figures of the home screen's metric row, computed from one load of the journal:
// journaled trades, active trades (with the watchlist beside them), the realized P/L of the
// closed trades with their win rate, and the symbols traded. Pure functions on records.
#include "trade/trade_models.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kestrava {

// Plain texts of one metric card. They may carry journal text (symbols), so they are meant for
// plain-text labels only.
struct HomeMetricCard {
    QString value;
    QString label;
    QString detail;

    bool operator==(const HomeMetricCard&) const = default;
};

struct HomeMetrics {
    int trades = 0;
    int active = 0;
    int watchlist = 0;
    int closed = 0;
    std::vector<double> realized_values;  // realized P/L of closed trades that have one
    int wins = 0;                         // realized P/L strictly above 0
    QStringList symbols;                  // distinct, non-empty, ascending code-point order

    std::optional<double> realized_sum() const;  // none when no closed trade has a P/L
    QString win_rate_text() const;               // "50%", or "-" when nothing to rate
    std::array<HomeMetricCard, 4> cards() const;
};

HomeMetrics compute_home_metrics(const std::vector<trade::TradeRecord>& trades);
// The same over the records a store lends (TradeStore::load_shared_trades), without copying them.
HomeMetrics compute_shared_home_metrics(const std::vector<std::shared_ptr<const trade::TradeRecord>>& trades);

// Whole-dollar money with a sign taken from the unrounded value ("+$150", "-$1,234", "-$0");
// ties round to even; none gives "-".
QString fmt_home_money(std::optional<double> value);

}  // namespace kestrava
