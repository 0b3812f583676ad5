/*
 * Describes the columns of six report tables and turns a typed row plus a column into a cell. The
 * table model asks for cells by column number, which show_report_rows casts to the table's enum,
 * so each column list must keep the order of its enum. A cell carries either a text or a number,
 * and the kind in the column list decides which of the two the model reads. Adding or moving a
 * column therefore means changing the enum, the list and the matching report_cell together.
 */
#include "kestrava/ui/reports/report_columns.h"

#include "base/values.h"

namespace kestrava {
namespace {

using Kind = ReportValueKind;

// Leaves the number unset, so this fits only columns of kind Text; under a numeric kind the cell
// would read as having no value.
ReportCell text(const QString& value)
{
    return {value, std::nullopt};
}

// A missing value stays missing instead of becoming 0, which lets the formatter show "-" for money
// and percentages.
ReportCell number(std::optional<double> value)
{
    return {QString(), value};
}

// Cells hold doubles, so a count is exact up to 2^53 and may be rounded beyond that.
ReportCell count(std::int64_t value)
{
    return {QString(), static_cast<double>(value)};
}

ReportCell sum(const ReportSum& value)
{
    return {QString(), value.value};
}

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The other column lists work the same way.
const std::vector<ColumnSpec>& month_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Month"), Kind::Text},         {QStringLiteral("Closed"), Kind::Int},
        {QStringLiteral("Wins"), Kind::Int},           {QStringLiteral("Losses"), Kind::Int},
        {QStringLiteral("Realized P/L"), Kind::Money},
    };
    return columns;
}

// Position ties header and value together: WinRate is enumerator 5, and entry 5 is "Win Rate" with
// kind Pct. Moving only one of them would show values under the wrong header and in the wrong
// format.
const std::vector<ColumnSpec>& group_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Name"), Kind::Text},     {QStringLiteral("Trades"), Kind::Int},
        {QStringLiteral("Active"), Kind::Int},    {QStringLiteral("Watchlist"), Kind::Int},
        {QStringLiteral("Closed"), Kind::Int},    {QStringLiteral("Win Rate"), Kind::Pct},
        {QStringLiteral("Avg P/L"), Kind::Money}, {QStringLiteral("Realized P/L"), Kind::Money},
    };
    return columns;
}

// The kind does more than choose a format: Money also makes the model colour the cell as a gain or
// a loss.
const std::vector<ColumnSpec>& tag_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Tag"), Kind::Text},
        {QStringLiteral("Trades"), Kind::Int},
        {QStringLiteral("Avg P/L"), Kind::Money},
        {QStringLiteral("Realized P/L"), Kind::Money},
    };
    return columns;
}

const std::vector<ColumnSpec>& ranked_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Symbol"), Kind::Text},
        {QStringLiteral("Status"), Kind::Text},
        {QStringLiteral("Strategy"), Kind::Text},
        {QStringLiteral("P/L"), Kind::Money},
    };
    return columns;
}

// All kinds are Text here, so sorting compares characters: a trade id "10" comes before "9" in
// ascending order.
const std::vector<ColumnSpec>& audit_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Severity"), Kind::Text}, {QStringLiteral("Category"), Kind::Text},
        {QStringLiteral("Trade ID"), Kind::Text}, {QStringLiteral("Symbol"), Kind::Text},
        {QStringLiteral("Message"), Kind::Text},
    };
    return columns;
}

const std::vector<ColumnSpec>& option_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Trade ID"), Kind::Text},   {QStringLiteral("Symbol"), Kind::Text},
        {QStringLiteral("Status"), Kind::Text},     {QStringLiteral("Strategy"), Kind::Text},
        {QStringLiteral("Legs"), Kind::Int},        {QStringLiteral("Open"), Kind::Int},
        {QStringLiteral("Closed"), Kind::Int},      {QStringLiteral("Contracts"), Kind::Int},
        {QStringLiteral("Calls"), Kind::Int},       {QStringLiteral("Puts"), Kind::Int},
        {QStringLiteral("Known P/L"), Kind::Money},
    };
    return columns;
}

ReportCell report_cell(const MonthRow& row, MonthColumn column)
{
    switch (column) {
    case MonthColumn::Month:
        return text(row.month);
    case MonthColumn::Closed:
        return count(row.trades);
    case MonthColumn::Wins:
        return count(row.wins);
    case MonthColumn::Losses:
        return count(row.losses);
    case MonthColumn::RealizedPl:
        return number(row.realized_pl);
    }
    // Reached when the column is not one of the enumerators, which the cast from a plain column
    // number can produce. The switch has no default, so compilers can warn when a new enumerator
    // lacks a case.
    return {};
}

ReportCell report_cell(const GroupRow& row, GroupColumn column)
{
    switch (column) {
    case GroupColumn::Name:
        return text(row.name);
    case GroupColumn::Trades:
        return count(row.trades);
    case GroupColumn::Active:
        return count(row.active);
    case GroupColumn::Watchlist:
        return count(row.watchlist);
    case GroupColumn::Closed:
        return count(row.closed);
    case GroupColumn::WinRate:
        return number(row.win_rate);
    case GroupColumn::AvgPl:
        return number(row.avg_pl);
    case GroupColumn::RealizedPl:
        // The total is a ReportSum in this row type, so sum takes its value out; MonthRow's total
        // goes through number directly.
        return sum(row.realized_pl);
    }
    return {};
}

ReportCell report_cell(const TagRow& row, TagColumn column)
{
    switch (column) {
    case TagColumn::Tag:
        return text(row.tag);
    case TagColumn::Trades:
        return count(row.trades);
    case TagColumn::AvgPl:
        return number(row.avg_pl);
    case TagColumn::RealizedPl:
        return sum(row.realized_pl);
    }
    return {};
}

ReportCell report_cell(const RankedTradeRow& row, RankedColumn column)
{
    switch (column) {
    case RankedColumn::Symbol:
        return text(row.symbol);
    case RankedColumn::Status:
        return text(row.status);
    case RankedColumn::Strategy:
        return text(row.strategy);
    case RankedColumn::Pl:
        return number(row.pl);
    }
    return {};
}

// Audit issues arrive as JSON rather than as a typed row, so the column selects a member name
// instead of a field.
ReportCell report_cell(const Json& issue, AuditColumn column)
{
    // Indexed by the enumerator's value, so the names must follow the order of AuditColumn:
    // TradeId is 2 and reads "trade_id". The index is not checked, so the column must be a real
    // enumerator.
    static const char* const keys[] = {"severity", "category", "trade_id", "symbol", "message"};
    const Json& value = base::json_member(issue, keys[static_cast<int>(column)]);
    // A value that counts as empty becomes an empty text, which the table then shows as "-".
    return text(base::is_empty_value(value) ? QString() : base::json_to_text(value));
}

// Open and Closed read the leg counts of the row, open_legs and closed_legs.
ReportCell report_cell(const OptionReportRow& row, OptionColumn column)
{
    switch (column) {
    case OptionColumn::TradeId:
        return text(row.trade_id);
    case OptionColumn::Symbol:
        return text(row.symbol);
    case OptionColumn::Status:
        return text(row.status);
    case OptionColumn::Strategy:
        return text(row.strategy);
    case OptionColumn::Legs:
        return count(row.legs);
    case OptionColumn::Open:
        return count(row.open_legs);
    case OptionColumn::Closed:
        return count(row.closed_legs);
    case OptionColumn::Contracts:
        return count(row.contracts);
    case OptionColumn::Calls:
        return count(row.calls);
    case OptionColumn::Puts:
        return count(row.puts);
    case OptionColumn::KnownPl:
        return number(row.known_pl);
    }
    return {};
}

}  // namespace kestrava
