#include "kestrava/reports/report_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "kestrava/reports/journal_quality.h"
#include "kestrava/reports/report_groups.h"
#include "base/report_math.h"
#include "kestrava/reports/trade_audit.h"
#include "trade/trade_pl.h"

namespace kestrava {
namespace {

constexpr std::size_t TOP_ROWS = 10;

Json to_json_array(std::vector<Json> rows)
{
    Json array = Json::array();
    for (Json& row : rows) {
        array.push_back(std::move(row));
    }
    return array;
}

QString month_source(const TradeRecord& trade)
{
    for (const QString* text : {&trade.closed_at, &trade.opened_at, &trade.created_at}) {
        if (!text->isEmpty()) {
            return *text;
        }
    }
    return {};
}

// Closed trades per month; months newest first by their text, "Unknown" ahead of every year.
Json month_rows(const std::vector<const TradeRecord*>& closed)
{
    std::map<std::string, Json> by_month;
    for (const TradeRecord* trade : closed) {
        const std::string month = fmt_month(json_text(month_source(*trade))).toStdString();
        auto [it, created] = by_month.try_emplace(month);
        Json& row = it->second;
        if (created) {
            row = Json::object();
            row["month"] = month;
            row["trades"] = 0;
            row["wins"] = 0;
            row["losses"] = 0;
            row["realized_pl"] = 0.0;
        }
        row["trades"] = row["trades"].get<std::int64_t>() + 1;
        const std::optional<double> pl = realized_pl(*trade);
        if (!pl) {
            continue;
        }
        // Plain addition, one trade at a time: a month's total may differ from the
        // compensated summary sum in the last digits.
        row["realized_pl"] = row["realized_pl"].get<double>() + *pl;
        if (*pl > 0.0) {
            row["wins"] = row["wins"].get<std::int64_t>() + 1;
        } else if (*pl < 0.0) {
            row["losses"] = row["losses"].get<std::int64_t>() + 1;
        }
    }
    Json rows = Json::array();
    for (auto it = by_month.rbegin(); it != by_month.rend(); ++it) {
        rows.push_back(std::move(it->second));
    }
    return rows;
}

}  // namespace

std::vector<Json> ranked_trades(const std::vector<TradeRecord>& trades, bool descending)
{
    struct Ranked {
        double pl;
        Json row;
    };
    std::vector<Ranked> ranked;
    for (const TradeRecord& trade : trades) {
        const std::optional<double> pl = known_pl(trade);
        if (!pl) {
            continue;
        }
        Json row = Json::object();
        row["trade_id"] = json_text(trade.trade_id);
        row["symbol"] = json_text(trade.symbol);
        row["status"] = json_text(normalize_status(trade.status));
        row["strategy"] = json_text(trade.strategy_label());
        row["pl"] = *pl;
        row["opened_at"] = json_text(trade.opened_at);
        row["closed_at"] = json_text(trade.closed_at);
        // NaN cannot be ordered; it goes to the end of both lists.
        const double key = std::isnan(*pl) ? (descending ? -1.0 : 1.0) * std::numeric_limits<double>::infinity() : *pl;
        ranked.push_back(Ranked{key, std::move(row)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [descending](const Ranked& a, const Ranked& b) {
        return descending ? a.pl > b.pl : a.pl < b.pl;
    });
    std::vector<Json> rows;
    for (std::size_t i = 0; i < ranked.size() && i < TOP_ROWS; ++i) {
        rows.push_back(std::move(ranked[i].row));
    }
    return rows;
}

Json build_report_data(const std::vector<TradeRecord>& trades)
{
    std::vector<const TradeRecord*> closed;
    std::int64_t active_count = 0;
    std::int64_t watchlist_count = 0;
    std::int64_t stock_count = 0;
    std::int64_t option_count = 0;
    std::vector<double> realized_values;
    std::vector<double> open_values;
    std::set<QString> symbols;

    for (const TradeRecord& trade : trades) {
        const QString status = normalize_status(trade.status);
        if (status == CLOSED_STATUS) {
            closed.push_back(&trade);
        } else if (status == ACTIVE_STATUS) {
            ++active_count;
        } else if (status == WATCHLIST_STATUS) {
            ++watchlist_count;
        }
        stock_count += trade.is_stock() ? 1 : 0;
        option_count += trade.is_option() ? 1 : 0;
        if (status != CLOSED_STATUS) {
            if (const std::optional<double> pl = open_pl(trade)) {
                open_values.push_back(*pl);
            }
        }
        if (!trade.symbol.isEmpty()) {
            symbols.insert(trade.symbol);
        }
    }
    std::vector<double> hold_values;
    for (const TradeRecord* trade : closed) {
        if (const std::optional<double> pl = realized_pl(*trade)) {
            realized_values.push_back(*pl);
        }
        if (const std::optional<double> days = hold_days(*trade)) {
            hold_values.push_back(*days);
        }
    }
    std::vector<double> wins;
    std::vector<double> losses;
    for (double value : realized_values) {
        if (value > 0.0) {
            wins.push_back(value);
        } else if (value < 0.0) {
            losses.push_back(value);
        }
    }

    const Json realized_sum = report_sum(realized_values);
    const Json open_sum = report_sum(open_values);
    Json known_total = (realized_values.empty() && open_values.empty())
                           ? Json(0)
                           : Json(report_number(realized_sum) + report_number(open_sum));

    Json summary = Json::object();
    summary["total_trades"] = static_cast<std::int64_t>(trades.size());
    summary["active_trades"] = active_count;
    summary["watchlist_trades"] = watchlist_count;
    summary["closed_trades"] = static_cast<std::int64_t>(closed.size());
    summary["stock_trades"] = stock_count;
    summary["option_trades"] = option_count;
    summary["realized_pl"] = realized_sum;
    summary["open_pl"] = open_sum;
    summary["known_total_pl"] = std::move(known_total);
    summary["win_rate"] = realized_values.empty()
                              ? Json(nullptr)
                              : Json(static_cast<double>(wins.size()) /
                                     static_cast<double>(realized_values.size()) * 100.0);
    summary["average_win"] = report_mean(wins);
    summary["average_loss"] = report_mean(losses);
    summary["expectancy"] = report_mean(realized_values);
    summary["average_hold_days"] = report_mean(hold_values);
    summary["symbols"] = static_cast<std::int64_t>(symbols.size());

    Json report = Json::object();
    report["summary"] = std::move(summary);
    report["monthly_rows"] = month_rows(closed);
    report["strategy_rows"] = to_json_array(group_performance(trades, strategy_group_key));
    report["symbol_rows"] = to_json_array(group_performance(trades, symbol_group_key));
    report["tag_rows"] = to_json_array(tag_rows(trades));
    report["journal_quality"] = journal_quality(trades);
    report["option_rows"] = to_json_array(option_report_rows(trades));
    report["audit_rows"] = to_json_array(audit_trades(trades));
    report["top_winners"] = to_json_array(ranked_trades(trades, true));
    report["top_losers"] = to_json_array(ranked_trades(trades, false));
    return report;
}

}  // namespace kestrava
