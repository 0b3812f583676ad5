#pragma once
// The CSV exports of the journal: trades, journal entries, option legs and audit issues. All rows
// are built before the file is touched; the file is then written atomically by write_csv.
#include <functional>
#include <vector>

#include <QString>

#include "kestrava/reports/csv_writer.h"
#include "trade/trade_models.h"

namespace kestrava {

// One CSV export as the windows run it: (trades, target path) -> data lines written; throws with a
// message on failure.
using CsvExporter = std::function<int(const std::vector<trade::TradeRecord>&, const QString&)>;

std::vector<ExportRow> trade_export_rows(const std::vector<trade::TradeRecord>& trades);
std::vector<ExportRow> journal_export_rows(const std::vector<trade::TradeRecord>& trades);
std::vector<ExportRow> option_leg_export_rows(const std::vector<trade::TradeRecord>& trades);

// Each returns the number of data lines written; failures throw FileOperationError.
int export_trades_csv(const std::vector<trade::TradeRecord>& trades, const QString& path);
int export_journal_csv(const std::vector<trade::TradeRecord>& trades, const QString& path);
int export_option_legs_csv(const std::vector<trade::TradeRecord>& trades, const QString& path);
int export_audit_csv(const std::vector<trade::TradeRecord>& trades, const QString& path);

}  // namespace kestrava
