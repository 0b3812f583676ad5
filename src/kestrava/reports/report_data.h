#pragma once
// The report over the whole journal: summary figures, month rows, performance groups, journal
// quality, option rows, audit issues and the top winners and losers. Computed on demand from the
// stored trades only: no market data request, no change to any trade.
#include <vector>

#include "base/json.h"
#include "trade/trade_models.h"

namespace kestrava {

// The report record, an ordered object with the keys summary, monthly_rows, strategy_rows,
// symbol_rows, tag_rows, journal_quality, option_rows, audit_rows, top_winners, top_losers.
Json build_report_data(const std::vector<TradeRecord>& trades);

// Up to ten ranked trade rows by known P/L: descending when `descending`, else ascending; stable
// in both directions.
std::vector<Json> ranked_trades(const std::vector<TradeRecord>& trades, bool descending);

}  // namespace kestrava
