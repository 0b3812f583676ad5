#pragma once
// How completely the journal is written (thesis, journal and review coverage) and one summary row
// per option trade.
#include <optional>
#include <vector>

#include "kestrava/reports/report_rows.h"
#include "trade/trade_models.h"

namespace kestrava {

// total, with_thesis, with_journal, with_review, missing_*, and the three coverage percentages
// (none when there are no trades).
JournalQualitySummary journal_quality(const std::vector<trade::TradeRecord>& trades);

// One row per option trade (trade_id, symbol, status, strategy, legs, open_legs, closed_legs,
// contracts, calls, puts, known_pl from `known`, one per trade: known_pls), ordered by symbol
// text; stable.
std::vector<OptionReportRow> option_report_rows(const std::vector<trade::TradeRecord>& trades,
                                                const std::vector<std::optional<double>>& known);

// True when the trade carries a thesis summary, thesis notes or thesis tags.
bool has_thesis(const trade::TradeRecord& trade);

}  // namespace kestrava
