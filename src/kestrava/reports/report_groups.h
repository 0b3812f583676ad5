#pragma once
// Performance rows of the report: trades grouped by strategy label, by symbol and by thesis tag,
// each with its counts and the realized results of its closed trades.
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "kestrava/reports/report_rows.h"
#include "trade/trade_models.h"

namespace kestrava {

// Group rows (name, trades, active, watchlist, closed, realized_pl, win_rate, avg_pl), highest
// realized P/L first, then more trades first; stable. An empty key groups under "Unknown".
std::vector<GroupRow> group_performance(const std::vector<trade::TradeRecord>& trades,
                                        const std::function<QString(const trade::TradeRecord&)>& key_fn);

// The compensated mean of report values; none for an empty list.
std::optional<double> mean_of(const std::vector<double>& values);

// Group key of `strategy_rows`: the strategy label, "Unlabeled" when it is empty.
QString strategy_group_key(const trade::TradeRecord& trade);
// Group key of `symbol_rows`: the symbol as stored, "Unknown" when it is empty.
QString symbol_group_key(const trade::TradeRecord& trade);

// Tag rows (tag, trades, realized_pl, avg_pl), most trades first; stable.
std::vector<TagRow> tag_rows(const std::vector<trade::TradeRecord>& trades);

}  // namespace kestrava
