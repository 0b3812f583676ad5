/*
 * Flattens the report's JSON form into lines for one CSV table and writes them. The summary gives
 * one line per figure, while months and groups give one line per row. Reading JSON instead of the
 * typed rows lets partial reports through, since each part's type is checked before it is walked.
 */
#include "kestrava/reports/report_summary_csv.h"

#include "base/values.h"
#include "kestrava/reports/report_data.h"

namespace kestrava {

using base::json_member;

std::vector<ExportRow> report_summary_rows(const Json& report)
{
    std::vector<ExportRow> rows;
    const Json& summary = json_member(report, "summary");
    if (summary.is_object()) {
        for (auto it = summary.begin(); it != summary.end(); ++it) {
            ExportRow row = Json::object();
            row["section"] = "summary";
            row["name"] = it.key();
            row["value"] = it.value();
            rows.push_back(std::move(row));
        }
    }
    const Json& monthly = json_member(report, "monthly_rows");
    if (monthly.is_array()) {
        for (const Json& month : monthly) {
            ExportRow row = Json::object();
            row["section"] = "monthly";
            // The month goes under "name", the column the summary figures use, and the remaining
            // keys keep their own names.
            row["name"] = json_member(month, "month");
            for (const char* key : {"trades", "wins", "losses", "realized_pl"}) {
                row[key] = json_member(month, key);
            }
            rows.push_back(std::move(row));
        }
    }
    for (const auto& [section, key] :
         {std::pair{"strategy", "strategy_rows"}, std::pair{"symbol", "symbol_rows"}, std::pair{"tag", "tag_rows"}}) {
        const Json& group_rows = json_member(report, key);
        if (!group_rows.is_array()) {
            continue;
        }
        for (const Json& group : group_rows) {
            ExportRow row = Json::object();
            // Set before the group's members are copied, so the section is the first key. Tag rows
            // bring "tag" where strategy and symbol rows bring "name".
            row["section"] = section;
            if (group.is_object()) {
                for (auto it = group.begin(); it != group.end(); ++it) {
                    row[it.key()] = it.value();
                }
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

int export_report_summary_csv(const std::vector<trade::TradeRecord>& trades, const QString& path)
{
    // The rows hold their own copies of the values, so the temporary report may go once they are
    // built.
    return write_csv(path, report_summary_rows(build_report_data(trades).to_json()));
}

}  // namespace kestrava
