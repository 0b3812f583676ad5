/*
 * Counts journal trades by status and gathers realized results and symbols for the four home
 * cards. A single pass over the trades fills a HomeMetrics, and its methods then derive the sum,
 * win rate and card texts from the collected values. Both public entry points share that pass,
 * whether the records are held directly or through shared pointers.
 */
#include "kestrava/home/home_metrics.h"

#include "base/text_format.h"
#include "trade/trade_pl.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace kestrava {

// No value means no closed trade had a known result, which is different from results that add up
// to 0. The card shows "-" for the first and an amount for the second.
std::optional<double> HomeMetrics::realized_sum() const
{
    if (realized_values.empty()) {
        return std::nullopt;
    }
    double sum = 0.0;
    for (double value : realized_values) {
        sum += value;
    }
    return sum;
}

QString HomeMetrics::win_rate_text() const
{
    if (realized_values.empty()) {
        return QStringLiteral("-");
    }
    // The rate is taken over the known results, not over all closed trades. Two wins among three
    // results give 67%, even if a fourth closed trade has no result. The empty check above also
    // prevents a division by zero.
    const double rate = static_cast<double>(wins) / static_cast<double>(realized_values.size()) * 100.0;
    return QString::fromStdString(base::format_fixed(rate, 0)) + QLatin1Char('%');
}

// The symbol card shows the full count but names at most the first four, in the sorted order
// metrics_of leaves them in.
std::array<HomeMetricCard, 4> HomeMetrics::cards() const
{
    const auto sum = realized_sum();
    return {{
        {QString::number(trades), QStringLiteral("Journal Trades"),
         trades > 0 ? QStringLiteral("loaded entries") : QStringLiteral("ready for first entry")},
        {QString::number(active), QStringLiteral("Active Trades"),
         QString::number(watchlist) + QStringLiteral(" watchlist")},
        {sum ? fmt_home_money(sum) : QStringLiteral("-"), QStringLiteral("Closed P/L"),
         win_rate_text() + QStringLiteral(" win rate")},
        {QString::number(symbols.size()), QStringLiteral("Symbols"),
         symbols.isEmpty() ? QStringLiteral("no tickers yet") : symbols.mid(0, 4).join(QStringLiteral(", "))},
    }};
}

namespace {

// Works for either kind of list because record_of yields the record behind an element. A shared
// pointer in the list must therefore not be null.
template <typename Trades>
HomeMetrics metrics_of(const Trades& trades)
{
    HomeMetrics metrics;
    metrics.trades = static_cast<int>(trades.size());
    const QString active = QString::fromLatin1(trade::ACTIVE_STATUS);
    const QString watchlist = QString::fromLatin1(trade::WATCHLIST_STATUS);
    const QString closed = QString::fromLatin1(trade::CLOSED_STATUS);
    // The set removes repeats and sorts in one step. The comparison depends on case, so "ABC" and
    // "abc" would count as two symbols.
    std::set<QString> symbols;  // QString's operator< compares UTF-16 code units
    for (const auto& held : trades) {
        const trade::TradeRecord& trade = trade::record_of(held);
        // A status that matches none of the three still counts in `trades`, so the three counters
        // need not add up to it.
        const QString status = trade::normalize_status(trade.status);
        if (status == active) {
            ++metrics.active;
        } else if (status == watchlist) {
            ++metrics.watchlist;
        } else if (status == closed) {
            ++metrics.closed;
            // A closed trade without a realized result raises `closed` but adds nothing to the sum
            // or the win rate. A result of exactly 0 is stored without being a win, so it lowers
            // the rate.
            if (const auto pl = trade::realized_pl(trade)) {
                metrics.realized_values.push_back(*pl);
                if (*pl > 0.0) {
                    ++metrics.wins;
                }
            }
        }
        if (!trade.symbol.isEmpty()) {
            symbols.insert(trade.symbol);
        }
    }
    for (const QString& symbol : symbols) {
        metrics.symbols.append(symbol);
    }
    return metrics;
}

}  // namespace

HomeMetrics compute_home_metrics(const std::vector<trade::TradeRecord>& trades)
{
    return metrics_of(trades);
}

HomeMetrics compute_shared_home_metrics(const std::vector<std::shared_ptr<const trade::TradeRecord>>& trades)
{
    return metrics_of(trades);
}

QString fmt_home_money(std::optional<double> value)
{
    if (!value) {
        return QStringLiteral("-");
    }
    // The sign is chosen here and the digits come from the absolute value, which puts it ahead of
    // the dollar sign: -250 gives "-$250". Zero counts as positive and gives "+$0".
    const char* sign = *value >= 0.0 ? "+" : "-";
    // printf rounding of the exact binary value: 0.5 ties go to the even whole dollar.
    const std::string digits = base::with_thousands(base::format_fixed(std::fabs(*value), 0));
    return QString::fromStdString(fmt::format("{}${}", sign, digits));
}

}  // namespace kestrava
