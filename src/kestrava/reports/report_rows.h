#pragma once
// The typed rows of the report over the journal, and their JSON form (the ordered objects the
// report summary CSV writes, field for field). None stays distinct from zero: a missing figure is
// an empty optional, and a sum over nothing keeps its JSON form, the integer 0.
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include <QString>

#include "base/json.h"

namespace kestrava {

// A sum of report values: the real sum, or the integer 0 (JSON) when nothing was summed.
struct ReportSum {
    double value = 0.0;
    bool summed = false;

    static ReportSum of(const std::vector<double>& values);
    Json to_json() const;
    bool operator==(const ReportSum&) const = default;
};

struct ReportSummary {
    std::int64_t total_trades = 0;
    std::int64_t active_trades = 0;
    std::int64_t watchlist_trades = 0;
    std::int64_t closed_trades = 0;
    std::int64_t stock_trades = 0;
    std::int64_t option_trades = 0;
    ReportSum realized_pl;
    ReportSum open_pl;
    ReportSum known_total_pl;
    std::optional<double> win_rate;
    std::optional<double> average_win;
    std::optional<double> average_loss;
    std::optional<double> expectancy;
    std::optional<double> average_hold_days;
    std::int64_t symbols = 0;

    Json to_json() const;
};

// Closed trades of one month ("YYYY-MM" or "Unknown").
struct MonthRow {
    QString month;
    std::int64_t trades = 0;
    std::int64_t wins = 0;
    std::int64_t losses = 0;
    double realized_pl = 0.0;  // plain running sum, a real even when nothing was added

    Json to_json() const;
};

// Trades of one strategy label or one symbol.
struct GroupRow {
    QString name;
    std::int64_t trades = 0;
    std::int64_t active = 0;
    std::int64_t watchlist = 0;
    std::int64_t closed = 0;
    ReportSum realized_pl;
    std::optional<double> win_rate;
    std::optional<double> avg_pl;

    Json to_json() const;
};

// Trades that carry one thesis tag.
struct TagRow {
    QString tag;
    std::int64_t trades = 0;
    ReportSum realized_pl;
    std::optional<double> avg_pl;

    Json to_json() const;
};

// How completely the journal is written.
struct JournalQualitySummary {
    std::int64_t total = 0;
    std::int64_t with_thesis = 0;
    std::int64_t with_journal = 0;
    std::int64_t with_review = 0;
    std::int64_t missing_thesis = 0;
    std::int64_t missing_journal = 0;
    std::int64_t missing_review = 0;
    std::optional<double> thesis_coverage_pct;
    std::optional<double> journal_coverage_pct;
    std::optional<double> review_coverage_pct;

    Json to_json() const;
};

// One option trade.
struct OptionReportRow {
    QString trade_id;
    QString symbol;
    QString status;
    QString strategy;
    std::int64_t legs = 0;
    std::int64_t open_legs = 0;
    std::int64_t closed_legs = 0;
    std::int64_t contracts = 0;
    std::int64_t calls = 0;
    std::int64_t puts = 0;
    std::optional<double> known_pl;

    Json to_json() const;
};

// One trade of the top winners or losers.
struct RankedTradeRow {
    QString trade_id;
    QString symbol;
    QString status;
    QString strategy;
    double pl = 0.0;
    QString opened_at;
    QString closed_at;

    Json to_json() const;
};

// The whole report. Audit issues keep the form of their CSV export rows (category, severity,
// trade_id, symbol, message), which the audit export writes as they are.
struct ReportData {
    ReportSummary summary;
    std::vector<MonthRow> monthly_rows;
    std::vector<GroupRow> strategy_rows;
    std::vector<GroupRow> symbol_rows;
    std::vector<TagRow> tag_rows;
    JournalQualitySummary journal_quality;
    std::vector<OptionReportRow> option_rows;
    std::vector<Json> audit_rows;
    std::vector<RankedTradeRow> top_winners;
    std::vector<RankedTradeRow> top_losers;

    // The report record with the keys summary, monthly_rows, strategy_rows, symbol_rows,
    // tag_rows, journal_quality, option_rows, audit_rows, top_winners, top_losers.
    Json to_json() const;
};

// A list of rows as a JSON array of their objects.
template <typename Row>
Json rows_to_json(const std::vector<Row>& rows)
{
    Json array = Json::array();
    for (const Row& row : rows) {
        if constexpr (std::is_same_v<Row, Json>) {
            array.push_back(row);
        } else {
            array.push_back(row.to_json());
        }
    }
    return array;
}

}  // namespace kestrava
