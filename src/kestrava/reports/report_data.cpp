/*
 * Builds the whole report from one list of trades. It gets each trade's known P/L first, splits
 * the trades by status, and fills the summary from the collected values; only then do the
 * remaining parts run, on several threads when the journal is large. Those parts share the trades,
 * the closed list and the P/L list, and just read them. The closed list and the rankings hold
 * pointers into the caller's vector, which must therefore not change until the report is returned.
 */
#include "kestrava/reports/report_data.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "kestrava/reports/journal_quality.h"
#include "kestrava/reports/report_groups.h"
#include "base/parallel_slices.h"
#include "base/report_math.h"
#include "kestrava/reports/trade_audit.h"
#include "trade/trade_pl.h"

namespace kestrava {

using trade::TradeRecord;

namespace {

constexpr std::size_t TOP_ROWS = 10;
// From this many trades the report's parts are worked out side by side.
constexpr std::size_t PARALLEL_PARTS = 1000;

// The first date that is filled in decides the month: a closed trade without a closing date falls
// under the month it was opened, and failing that, the month it was created.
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
std::vector<MonthRow> month_rows(const std::vector<const TradeRecord*>& closed)
{
    std::map<QString, MonthRow> by_month;  // QString orders by UTF-16 code units
    for (const TradeRecord* trade : closed) {
        const QString month = trade::fmt_month(base::json_text(month_source(*trade)));
        MonthRow& row = by_month[month];
        row.month = month;
        // Counted before the P/L is known, so wins and losses need not add up to trades: results
        // of 50, -20, 0 and one unknown give 4 trades, 1 win, 1 loss and a total of 30.
        ++row.trades;
        const std::optional<double> pl = trade::realized_pl(*trade);
        if (!pl) {
            continue;
        }
        // Plain addition, one trade at a time: a month's total may differ from the
        // compensated summary sum in the last digits.
        row.realized_pl += *pl;
        if (*pl > 0.0) {
            ++row.wins;
        } else if (*pl < 0.0) {
            ++row.losses;
        }
    }
    std::vector<MonthRow> rows;
    rows.reserve(by_month.size());
    for (auto it = by_month.rbegin(); it != by_month.rend(); ++it) {
        rows.push_back(std::move(it->second));
    }
    return rows;
}

}  // namespace

// Sign plays no part, so with few trades both lists hold the same ones: 40, -5 and 12 give 40, 12,
// -5 as winners and -5, 12, 40 as losers. Trades without a known P/L are left out.
std::vector<RankedTradeRow> ranked_trades(const std::vector<TradeRecord>& trades,
                                          const std::vector<std::optional<double>>& known, bool descending)
{
    struct Ranked {
        // Used for ordering only; the row shows `pl`, so a NaN result still appears as NaN and not
        // as an infinity.
        double key;
        const TradeRecord* trade;
        double pl;
    };
    std::vector<Ranked> ranked;
    for (size_t i = 0; i < trades.size(); ++i) {
        const TradeRecord& trade = trades[i];
        const std::optional<double> pl = known.at(i);
        if (!pl) {
            continue;
        }
        // NaN cannot be ordered; it goes to the end of both lists.
        const double key = std::isnan(*pl) ? (descending ? -1.0 : 1.0) * std::numeric_limits<double>::infinity() : *pl;
        ranked.push_back(Ranked{key, &trade, *pl});
    }
    // Both comparisons are strict, so equal keys keep journal order in either direction. Sorting
    // ascending and reversing the result would turn ties around.
    std::stable_sort(ranked.begin(), ranked.end(), [descending](const Ranked& a, const Ranked& b) {
        return descending ? a.key > b.key : a.key < b.key;
    });
    std::vector<RankedTradeRow> rows;
    for (std::size_t i = 0; i < ranked.size() && i < TOP_ROWS; ++i) {
        const TradeRecord& trade = *ranked[i].trade;
        rows.push_back(RankedTradeRow{trade.trade_id, trade.symbol, trade::normalize_status(trade.status),
                                      trade.strategy_label(), ranked[i].pl, trade.opened_at, trade.closed_at});
    }
    return rows;
}

ReportData build_report_data(const std::vector<TradeRecord>& trades)
{
    std::vector<const TradeRecord*> closed;
    std::int64_t active_count = 0;
    std::int64_t watchlist_count = 0;
    std::int64_t stock_count = 0;
    std::int64_t option_count = 0;
    std::vector<double> realized_values;
    std::vector<double> open_values;
    std::set<QString> symbols;
    // Each trade's P/L once: the summary, the option rows and both rankings use it.
    const std::vector<std::optional<double>> known = trade::known_pls(trades);

    for (size_t i = 0; i < trades.size(); ++i) {
        const TradeRecord& trade = trades[i];
        const QString status = trade::normalize_status(trade.status);
        if (status == trade::CLOSED_STATUS) {
            closed.push_back(&trade);
        } else if (status == trade::ACTIVE_STATUS) {
            ++active_count;
        } else if (status == trade::WATCHLIST_STATUS) {
            ++watchlist_count;
        }
        stock_count += trade.is_stock() ? 1 : 0;
        option_count += trade.is_option() ? 1 : 0;
        if (status != trade::CLOSED_STATUS) {
            // Any trade that is not closed adds its P/L here, watchlist trades included; closed
            // ones are valued through realized_pl below, so no trade enters both sums.
            if (const std::optional<double> pl = known[i]) {  // its open P/L
                open_values.push_back(*pl);
            }
        }
        if (!trade.symbol.isEmpty()) {
            symbols.insert(trade.symbol);
        }
    }
    std::vector<double> hold_values;
    for (const TradeRecord* trade : closed) {
        if (const std::optional<double> pl = trade::realized_pl(*trade)) {
            realized_values.push_back(*pl);
        }
        if (const std::optional<double> days = trade::hold_days(*trade)) {
            hold_values.push_back(*days);
        }
    }
    std::vector<double> wins;
    std::vector<double> losses;
    // A result of exactly 0 is neither a win nor a loss but stays in realized_values. For 50, -20,
    // 0 and 30 the win rate is 2 of 4, 50%, the average win 40 and the expectancy 15.
    for (double value : realized_values) {
        if (value > 0.0) {
            wins.push_back(value);
        } else if (value < 0.0) {
            losses.push_back(value);
        }
    }

    ReportData report;
    ReportSummary& summary = report.summary;
    summary.total_trades = static_cast<std::int64_t>(trades.size());
    summary.active_trades = active_count;
    summary.watchlist_trades = watchlist_count;
    summary.closed_trades = static_cast<std::int64_t>(closed.size());
    summary.stock_trades = stock_count;
    summary.option_trades = option_count;
    summary.realized_pl = ReportSum::of(realized_values);
    summary.open_pl = ReportSum::of(open_values);
    // The total counts as summed as soon as one of its two parts does.
    summary.known_total_pl.summed = summary.realized_pl.summed || summary.open_pl.summed;
    summary.known_total_pl.value = summary.realized_pl.value + summary.open_pl.value;
    if (!realized_values.empty()) {
        summary.win_rate = static_cast<double>(wins.size()) / static_cast<double>(realized_values.size()) * 100.0;
    }
    summary.average_win = mean_of(wins);
    summary.average_loss = mean_of(losses);
    summary.expectancy = mean_of(realized_values);
    summary.average_hold_days = mean_of(hold_values);
    summary.symbols = static_cast<std::int64_t>(symbols.size());

    // Each part reads the trades and fills a field of its own: a large journal's run side by side,
    // the longest first.
    const std::function<void()> parts[] = {
        [&] { report.audit_rows = audit_trades(trades); },
        [&] { report.monthly_rows = month_rows(closed); },
        [&] { report.strategy_rows = group_performance(trades, strategy_group_key); },
        [&] { report.symbol_rows = group_performance(trades, symbol_group_key); },
        [&] { report.tag_rows = tag_rows(trades); },
        [&] { report.journal_quality = journal_quality(trades); },
        [&] { report.option_rows = option_report_rows(trades, known); },
        [&] {
            report.top_winners = ranked_trades(trades, known, true);
            report.top_losers = ranked_trades(trades, known, false);
        },
    };
    // The lower bound of 1 matters: with no lanes no part would run. More lanes than parts would
    // leave some idle.
    const size_t lanes =
        trades.size() < PARALLEL_PARTS ? 1 : std::clamp<size_t>(base::usable_cores(), 1, std::size(parts));
    // Lane n takes part n and then each one `lanes` further on: with 3 lanes, lane 0 runs parts 0,
    // 3 and 6, and lane 2 runs 2 and 5. This spreads the long parts at the front over different
    // lanes. A new part must write to a field no other part touches, since nothing here locks the
    // report.
    base::run_slices(lanes, [&](size_t lane) {
        for (size_t i = lane; i < std::size(parts); i += lanes) {
            parts[i]();
        }
    });
    return report;
}

}  // namespace kestrava
