/*
 * Turns the typed report rows into JSON objects, one to_json per row type, with
 * ReportData::to_json assembling them into the report record. Members are assigned in a fixed
 * order, which report_summary_rows later follows when it walks the summary and group objects.
 * Optional figures go through json_optional, so a missing figure stays distinct from zero.
 */
#include "kestrava/reports/report_rows.h"

#include "base/report_math.h"

namespace kestrava {

ReportSum ReportSum::of(const std::vector<double>& values)
{
    // summed records whether there was anything to add, not whether the result is nonzero: {5, -5}
    // gives value 0.0 with summed true, while an empty list gives 0.0 with summed false. The
    // compensated sum keeps small terms that a plain loop loses: 1, 1e100, 1, -1e100 gives 2
    // instead of 0.
    ReportSum sum;
    sum.summed = !values.empty();
    sum.value = base::neumaier_sum(values);
    return sum;
}

Json ReportSum::to_json() const
{
    // Json(value) is a real and Json(0) an integer, so a sum that cancels out and a sum over
    // nothing remain different JSON types.
    return summed ? Json(value) : Json(0);
}

Json ReportSummary::to_json() const
{
    // Each member becomes one line of the summary section in the CSV, with its key as the name, so
    // a key added or renamed here changes that table.
    Json out = Json::object();
    out["total_trades"] = total_trades;
    out["active_trades"] = active_trades;
    out["watchlist_trades"] = watchlist_trades;
    out["closed_trades"] = closed_trades;
    out["stock_trades"] = stock_trades;
    out["option_trades"] = option_trades;
    out["realized_pl"] = realized_pl.to_json();
    out["open_pl"] = open_pl.to_json();
    out["known_total_pl"] = known_total_pl.to_json();
    out["win_rate"] = base::json_optional(win_rate);
    out["average_win"] = base::json_optional(average_win);
    out["average_loss"] = base::json_optional(average_loss);
    out["expectancy"] = base::json_optional(expectancy);
    out["average_hold_days"] = base::json_optional(average_hold_days);
    out["symbols"] = symbols;
    return out;
}

Json MonthRow::to_json() const
{
    // report_summary_rows picks these members by name; a key renamed here must be renamed there
    // too, and a new one does not reach the CSV by itself.
    Json out = Json::object();
    out["month"] = base::json_text(month);
    out["trades"] = trades;
    out["wins"] = wins;
    out["losses"] = losses;
    out["realized_pl"] = realized_pl;
    return out;
}

Json GroupRow::to_json() const
{
    // Every member is copied into the CSV line after its section tag, so no key here may be called
    // "section": it would overwrite the tag.
    Json out = Json::object();
    out["name"] = base::json_text(name);
    out["trades"] = trades;
    out["active"] = active;
    out["watchlist"] = watchlist;
    out["closed"] = closed;
    out["realized_pl"] = realized_pl.to_json();
    out["win_rate"] = base::json_optional(win_rate);
    out["avg_pl"] = base::json_optional(avg_pl);
    return out;
}

Json TagRow::to_json() const
{
    Json out = Json::object();
    out["tag"] = base::json_text(tag);
    out["trades"] = trades;
    out["realized_pl"] = realized_pl.to_json();
    out["avg_pl"] = base::json_optional(avg_pl);
    return out;
}

Json JournalQualitySummary::to_json() const
{
    Json out = Json::object();
    out["total"] = total;
    out["with_thesis"] = with_thesis;
    out["with_journal"] = with_journal;
    out["with_review"] = with_review;
    out["missing_thesis"] = missing_thesis;
    out["missing_journal"] = missing_journal;
    out["missing_review"] = missing_review;
    out["thesis_coverage_pct"] = base::json_optional(thesis_coverage_pct);
    out["journal_coverage_pct"] = base::json_optional(journal_coverage_pct);
    out["review_coverage_pct"] = base::json_optional(review_coverage_pct);
    return out;
}

Json OptionReportRow::to_json() const
{
    Json out = Json::object();
    out["trade_id"] = base::json_text(trade_id);
    out["symbol"] = base::json_text(symbol);
    out["status"] = base::json_text(status);
    out["strategy"] = base::json_text(strategy);
    out["legs"] = legs;
    out["open_legs"] = open_legs;
    out["closed_legs"] = closed_legs;
    out["contracts"] = contracts;
    out["calls"] = calls;
    out["puts"] = puts;
    out["known_pl"] = base::json_optional(known_pl);
    return out;
}

Json RankedTradeRow::to_json() const
{
    Json out = Json::object();
    out["trade_id"] = base::json_text(trade_id);
    out["symbol"] = base::json_text(symbol);
    out["status"] = base::json_text(status);
    out["strategy"] = base::json_text(strategy);
    // A plain number, unlike known_pl of an option row: a ranked trade always has a result.
    out["pl"] = pl;
    out["opened_at"] = base::json_text(opened_at);
    out["closed_at"] = base::json_text(closed_at);
    return out;
}

Json ReportData::to_json() const
{
    Json report = Json::object();
    report["summary"] = summary.to_json();
    report["monthly_rows"] = rows_to_json(monthly_rows);
    report["strategy_rows"] = rows_to_json(strategy_rows);
    report["symbol_rows"] = rows_to_json(symbol_rows);
    report["tag_rows"] = rows_to_json(tag_rows);
    report["journal_quality"] = journal_quality.to_json();
    report["option_rows"] = rows_to_json(option_rows);
    // Audit issues are Json already, so rows_to_json copies them instead of calling to_json.
    report["audit_rows"] = rows_to_json(audit_rows);
    report["top_winners"] = rows_to_json(top_winners);
    report["top_losers"] = rows_to_json(top_losers);
    return report;
}

}  // namespace kestrava
