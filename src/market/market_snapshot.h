#pragma once
// The market snapshot: one symbol's recent daily closes condensed into a flat mapping (moves,
// moving averages and distances, slopes, percentile, trend regime, 90-bar range, volatility and,
// on request, the next earnings date). Keys keep a fixed order because the mapping is stored with
// trades. Stateless; any thread may call these.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "base/json.h"

namespace quote {
class QuoteClient;
}

namespace market {

// The quote service's range code for one year of daily bars, shared by every requester.
inline constexpr const char* MA_HISTORY_PERIOD = "1y";

// Inputs of build_market_snapshot, meant to be filled by name. Missing values in the series are
// NaN; the lists need not have equal lengths.
struct MarketSnapshotInput {
    QString symbol;
    std::vector<QDateTime> xs;
    std::vector<double> close;
    std::vector<double> ma20;
    std::vector<double> ma50;
    std::vector<double> ma200;
};

Json build_market_snapshot(const MarketSnapshotInput& in);

// A copy of `snapshot` with "earnings_date" and "earnings_text" set from the next earnings date.
// `symbol` empty: the snapshot's own "symbol" is used; both blank: the copy comes back unchanged.
Json add_earnings_to_market_snapshot(const Json& snapshot, const QString& symbol = QString());
Json add_earnings_to_market_snapshot(const Json& snapshot, const QString& symbol, quote::QuoteClient& client);

// One year of daily bars from the quote service turned into a snapshot; an empty mapping when
// the symbol is blank, the client is missing or anything fails. Blocks for the request(s).
Json load_market_context_snapshot(const QString& symbol, bool include_earnings = false);
Json load_market_context_snapshot(const QString& symbol, bool include_earnings, quote::QuoteClient* client);

// Simple moving average over `window` values: NaN until the window is full, and NaN wherever a
// value of the window is NaN.
std::vector<double> simple_moving_average(const std::vector<double>& values, int window);

// The arithmetic behind the snapshot's keys; every one answers no value instead of failing.
namespace snapshot_math {
std::optional<double> last_non_nan(const std::vector<double>& values);
std::optional<double> pct_change(std::optional<double> now, std::optional<double> then);
std::optional<double> nth_ago_close(const std::vector<double>& close, int n);
std::optional<double> dist_pct(std::optional<double> price, std::optional<double> anchor);
std::optional<double> percentile_rank(const std::vector<double>& values, double current);
std::optional<double> ma_slope_pct(const std::vector<double>& ma_values, int lookback = 20);
}  // namespace snapshot_math

}  // namespace market
