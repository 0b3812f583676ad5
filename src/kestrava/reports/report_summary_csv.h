#pragma once
// The report flattened into one CSV table: summary figures, months and the strategy, symbol and
// tag performance rows, each line tagged with its section.
#include <vector>

#include <QString>

#include "base/json.h"
#include "kestrava/reports/csv_writer.h"
#include "trade/trade_models.h"

namespace kestrava {

// Rows of the sections summary, monthly, strategy, symbol and tag; a missing or empty part of a
// partial report contributes nothing. The report is not changed.
std::vector<ExportRow> report_summary_rows(const Json& report);

// Builds the report of `trades` and writes its summary rows; returns the number of lines written.
int export_report_summary_csv(const std::vector<trade::TradeRecord>& trades, const QString& path);

}  // namespace kestrava
