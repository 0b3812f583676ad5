/*
 * Works out what a trade cost or brought in when it was opened, and words that amount for display.
 * Opening option legs and all share legs become candidates, each with a signed amount and a stamp
 * cut to whole seconds. The earliest stamp picks the batch, and only that batch is summed.
 */
#include "trade/trade_entry_cashflow.h"

#include "base/report_math.h"
#include "base/text_format.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <vector>

namespace trade {

namespace {

std::optional<QDateTime> normalized_entry_timestamp(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid()) {
        return std::nullopt;
    }
    // A local time keeps its clock reading and is only relabelled as UTC, so 09:30 stays 09:30
    // whatever the machine's zone. Other times are really converted.
    QDateTime utc =
        value->timeSpec() == Qt::LocalTime ? QDateTime(value->date(), value->time(), QTimeZone::utc()) : value->toUTC();
    const QTime t = utc.time();
    // Without the cut, legs stamped at 05.120 and 05.870 of the same minute would fall into
    // different batches.
    utc.setTime(QTime(t.hour(), t.minute(), t.second()));
    return utc;
}

QString upper_side(const QString& side)
{
    return side.trimmed().toUpper();
}

double signed_amount(const QString& side, int quantity, double price, double multiplier)
{
    // A negative quantity counts as none, so the sign comes from the side alone: SELL 2 at 1.25
    // with multiplier 100 gives -250.
    const int qty = std::max(0, quantity);
    if (qty == 0) {
        return 0.0;
    }
    const double sign = upper_side(side) == QLatin1String("BUY") ? 1.0 : -1.0;
    return sign * qty * price * multiplier;
}

struct Candidate {
    std::optional<QDateTime> stamp;
    double amount = 0.0;
};

}  // namespace

std::optional<double> compute_trade_entry_cashflow(const OptionTrade& trade)
{
    std::optional<QDateTime> fallback = normalized_entry_timestamp(trade.opened_at);
    if (!fallback) {
        fallback = normalized_entry_timestamp(trade.created_at);
    }
    const auto stamp_of = [&fallback](const std::optional<QDateTime>& own) {
        const std::optional<QDateTime> stamp = normalized_entry_timestamp(own);
        return stamp ? stamp : fallback;
    };

    std::vector<Candidate> candidates;
    for (const OptionLeg& leg : trade.legs) {
        if (leg.open_close.trimmed().toUpper() != QLatin1String("OPEN")) {
            continue;
        }
        candidates.push_back(
            {stamp_of(leg.created_at), signed_amount(leg.side, leg.quantity, leg.price, CONTRACT_MULTIPLIER)});
    }
    for (const StockLeg& leg : trade.stock_legs) {
        candidates.push_back({stamp_of(leg.created_at), signed_amount(leg.side, leg.quantity_shares, leg.price, 1.0)});
    }
    if (candidates.empty()) {
        return std::nullopt;
    }

    std::optional<QDateTime> anchor;
    for (const Candidate& c : candidates) {
        if (c.stamp && (!anchor || *c.stamp < *anchor)) {
            anchor = c.stamp;
        }
    }
    std::vector<double> amounts;
    for (const Candidate& c : candidates) {
        // No anchor means that no candidate has a stamp, and then all of them count. Once there is
        // one, an unstamped candidate is left out.
        if (!anchor || (c.stamp && *c.stamp == *anchor)) {
            amounts.push_back(c.amount);
        }
    }
    return base::neumaier_sum(amounts);
}

QString format_entry_cashflow_label(std::optional<double> value)
{
    if (!value) {
        return QStringLiteral("—");
    }
    // Tested before the sign, so -0.004 reads as flat and not as a credit of $0.00.
    if (std::fabs(*value) < 0.005) {
        return QStringLiteral("Flat $0.00");
    }
    if (*value > 0) {
        return QStringLiteral("Debit $") + QString::fromStdString(base::format_thousands(*value, 2));
    }
    return QStringLiteral("Credit $") + QString::fromStdString(base::format_thousands(std::fabs(*value), 2));
}

}  // namespace trade
