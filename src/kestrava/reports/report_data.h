#pragma once
// The report over the whole journal: summary figures, month rows, performance groups, journal
// quality, option rows, audit issues and the top winners and losers. Computed on demand from the
// stored trades only: no market data request, no change to any trade.
#include <optional>
#include <vector>

#include "kestrava/reports/report_rows.h"
#include "trade/trade_models.h"

namespace kestrava {

ReportData build_report_data(const std::vector<trade::TradeRecord>& trades);

// Up to ten ranked trade rows by known P/L (`known`, one per trade: known_pls): descending when
// `descending`, else ascending; stable in both directions.
std::vector<RankedTradeRow> ranked_trades(const std::vector<trade::TradeRecord>& trades,
                                          const std::vector<std::optional<double>>& known, bool descending);

}  // namespace kestrava
