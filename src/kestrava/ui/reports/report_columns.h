#pragma once
// The columns of the reports window's tables, one enum per table in the order the table shows
// them, with their header labels and kinds, and the cell of a typed report row in each column.
#include <memory>
#include <vector>

#include "kestrava/reports/report_rows.h"
#include "kestrava/ui/reports/report_table_model.h"

namespace kestrava {

enum class MonthColumn { Month, Closed, Wins, Losses, RealizedPl };
enum class GroupColumn { Name, Trades, Active, Watchlist, Closed, WinRate, AvgPl, RealizedPl };
enum class TagColumn { Tag, Trades, AvgPl, RealizedPl };
enum class RankedColumn { Symbol, Status, Strategy, Pl };
enum class AuditColumn { Severity, Category, TradeId, Symbol, Message };
enum class OptionColumn { TradeId, Symbol, Status, Strategy, Legs, Open, Closed, Contracts, Calls, Puts, KnownPl };

const std::vector<ColumnSpec>& month_columns();
const std::vector<ColumnSpec>& group_columns();
const std::vector<ColumnSpec>& tag_columns();
const std::vector<ColumnSpec>& ranked_columns();
const std::vector<ColumnSpec>& audit_columns();
const std::vector<ColumnSpec>& option_columns();

ReportCell report_cell(const MonthRow& row, MonthColumn column);
ReportCell report_cell(const GroupRow& row, GroupColumn column);
ReportCell report_cell(const TagRow& row, TagColumn column);
ReportCell report_cell(const RankedTradeRow& row, RankedColumn column);
ReportCell report_cell(const Json& issue, AuditColumn column);
ReportCell report_cell(const OptionReportRow& row, OptionColumn column);

// Fills `model` with `rows` of `report` (kept alive by the model's cells) in the columns of
// `Column`.
template <typename Column, typename Row>
void show_report_rows(ReportTableModel& model, const std::vector<ColumnSpec>& columns,
                      std::shared_ptr<const ReportData> report, const std::vector<Row> ReportData::*rows,
                      const ReportTableColors& colors)
{
    const std::size_t count = ((*report).*rows).size();
    model.reset(
        columns, count,
        [report = std::move(report), rows](std::size_t row, int column) {
            return report_cell(((*report).*rows)[row], static_cast<Column>(column));
        },
        colors);
}

}  // namespace kestrava
