/*
 * Turns a flat list of option legs into position figures by two separate routes that share no
 * state. One adds up opened and closed contracts per exact position, so leg order affects only the
 * order of its entries. The other replays the legs in list order into FIFO lot queues per series,
 * so a closing leg can only use lots opened earlier in the list. The position list, the open
 * contract counts and the average entry are each derived from those queues, which are rebuilt from
 * the legs on every call.
 */
#include "trade/option_position_books.h"

#include "base/report_math.h"

#include <algorithm>
#include <tuple>

namespace trade {

namespace {

QString iso_date_or_empty(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

struct BookTotals {
    int quantity = 0;
    double value = 0.0;
};

// Adds up what is left in one book. Queues emptied by closings stay in the book as entries and add
// nothing here. The lot values are collected first so that one compensated sum limits the rounding
// error over many lots.
BookTotals book_totals(const OptionBook& book)
{
    BookTotals totals;
    std::vector<double> values;
    for (const auto& [key, lots] : book.entries()) {
        for (const OptionLot& lot : lots) {
            totals.quantity += lot.quantity;
            values.push_back(lot.open_price * lot.quantity);
        }
    }
    totals.value = base::neumaier_sum(values);
    return totals;
}

}  // namespace

int CloseSummary::remaining_qty() const
{
    // With 2 opened and 5 closed the difference of -3 becomes 0, which happens when the list holds
    // closings whose openings it lacks.
    return std::max(0, opened_qty - closed_qty);
}

double CloseSummary::avg_open_price() const
{
    // Averages over all contracts ever opened, not over those remaining: closings never reduce
    // opened_value or opened_qty.
    return opened_qty != 0 ? opened_value / opened_qty : 0.0;
}

double CloseSummary::avg_close_price() const
{
    return closed_qty != 0 ? closed_value / closed_qty : 0.0;
}

PositionKey position_key_for_leg(const OptionLeg& leg)
{
    // The strike takes part in the key as a double compared exactly, so two legs share a position
    // only when their strikes are equal to the last bit.
    return {leg.underlying_symbol.trimmed().toUpper(), leg.option_symbol.trimmed(), iso_date_or_empty(leg.expiration),
            leg.strike, leg.right.trimmed().toUpper()};
}

CloseSummaries compute_close_summaries(const std::vector<OptionLeg>& legs)
{
    CloseSummaries out;
    for (const OptionLeg& leg : legs) {
        if (leg.quantity <= 0) {
            continue;
        }
        const QString side = leg.side.trimmed().toUpper();
        const QString open_close = leg.open_close.trimmed().toUpper();
        const double value = leg.price * leg.quantity;
        const bool opening = open_close == QLatin1String("OPEN");
        const bool closing = open_close == QLatin1String("CLOSE");
        CloseSummaryMap* map = nullptr;
        // A closing leg trades on the opposite side of the position it reduces, so SELL to close
        // belongs with BUY to open.
        if ((side == QLatin1String("BUY") && opening) || (side == QLatin1String("SELL") && closing)) {
            map = &out.long_map;
        } else if ((side == QLatin1String("SELL") && opening) || (side == QLatin1String("BUY") && closing)) {
            map = &out.short_map;
        } else {
            continue;
        }
        // The entry is touched only after the leg has passed the checks, so a skipped leg leaves
        // no empty position. The reference is valid only until the next touch of the same map,
        // which may move its entries.
        CloseSummary& summary = map->touch(position_key_for_leg(leg));
        if (opening) {
            summary.opened_qty += leg.quantity;
            summary.opened_value += value;
        } else {
            summary.closed_qty += leg.quantity;
            summary.closed_value += value;
        }
    }
    return out;
}

OptionSeriesKey option_series_key_for_leg(const OptionLeg& leg, const QString& fallback_underlying)
{
    // A symbol of blanks is not empty: it wins over the fallback and trims to nothing.
    const QString& chosen = !leg.underlying_symbol.isEmpty() ? leg.underlying_symbol : fallback_underlying;
    return {chosen.trimmed().toUpper(), leg.expiration, leg.strike, leg.right.trimmed().toUpper()};
}

void consume_fifo(LotQueue& lots, int qty_to_close)
{
    int remaining = std::max(0, qty_to_close);
    while (remaining > 0 && !lots.empty()) {
        OptionLot& front = lots.front();
        // Closing 4 against lots of 2 and 3 removes the first lot, leaving 2 to close, then cuts
        // the second lot to 1. A lot used up exactly is removed, so no lot of 0 contracts stays in
        // the queue.
        if (front.quantity <= remaining) {
            remaining -= front.quantity;
            lots.pop_front();
        } else {
            front.quantity -= remaining;
            remaining = 0;
        }
    }
}

OptionBooks build_remaining_option_books(const std::vector<OptionLeg>& legs, const QString& fallback_underlying)
{
    OptionBooks books;
    for (const OptionLeg& leg : legs) {
        const QString right = leg.right.toUpper();
        if (right != QLatin1String("CALL") && right != QLatin1String("PUT")) {
            continue;
        }
        if (leg.quantity <= 0) {
            continue;
        }
        const QString side = leg.side.toUpper();
        const QString open_close = leg.open_close.toUpper();
        const OptionSeriesKey key = option_series_key_for_leg(leg, fallback_underlying);
        if (open_close == QLatin1String("OPEN")) {
            const OptionLot lot{leg.quantity, leg.price, leg.leg_index, leg.expiration};
            if (side == QLatin1String("BUY")) {
                books.long_open.touch(key).push_back(lot);
            } else if (side == QLatin1String("SELL")) {
                books.short_open.touch(key).push_back(lot);
            }
        } else if (open_close == QLatin1String("CLOSE")) {
            if (side == QLatin1String("SELL")) {
                // A closing without open lots still creates the series with an empty queue, and
                // its contracts are not carried forward: SELL to close 1 followed by BUY to open 2
                // leaves 2 open.
                consume_fifo(books.long_open.touch(key), leg.quantity);
            } else if (side == QLatin1String("BUY")) {
                consume_fifo(books.short_open.touch(key), leg.quantity);
            }
        }
    }
    return books;
}

std::vector<OptionPositionSummary> list_remaining_option_positions(const std::vector<OptionLeg>& legs,
                                                                   const QString& fallback_underlying,
                                                                   const std::optional<QString>& side_filter)
{
    const OptionBooks books = build_remaining_option_books(legs, fallback_underlying);
    // A filter that is absent, empty or only blanks ends up as empty text and keeps both sides.
    const QString wanted = side_filter.value_or(QString()).toUpper().trimmed();
    std::vector<OptionPositionSummary> out;
    const std::pair<QString, const OptionBook*> sides[] = {
        {QStringLiteral("BUY"), &books.long_open},
        {QStringLiteral("SELL"), &books.short_open},
    };
    for (const auto& [side, book] : sides) {
        if (!wanted.isEmpty() && wanted != side) {
            continue;
        }
        for (const auto& [key, lots] : book->entries()) {
            int quantity = 0;
            std::vector<double> values;
            for (const OptionLot& lot : lots) {
                quantity += lot.quantity;
                values.push_back(lot.open_price * lot.quantity);
            }
            // Skips series whose lots were all consumed, which also keeps the division below from
            // dividing by zero.
            if (quantity <= 0) {
                continue;
            }
            // Weighted by contracts: lots of 1 at 2.00 and 3 at 4.00 give 14.00 / 4 = 3.50.
            const double average = base::neumaier_sum(values) / quantity;
            out.push_back(
                {key, side, quantity, average, key.underlying, key.expiration, key.strike, key.right.toUpper()});
        }
    }
    // ISO text sorts in calendar order for four-digit years, and an empty text puts positions
    // without an expiration first within their underlying. The texts are named locals because
    // std::tie binds references to them.
    std::stable_sort(out.begin(), out.end(), [](const OptionPositionSummary& a, const OptionPositionSummary& b) {
        const QString ea = iso_date_or_empty(a.expiration);
        const QString eb = iso_date_or_empty(b.expiration);
        return std::tie(a.underlying_symbol, ea, a.right, a.strike, a.side) <
               std::tie(b.underlying_symbol, eb, b.right, b.strike, b.side);
    });
    return out;
}

OpenContractCounts compute_open_contract_counts_from_legs(const std::vector<OptionLeg>& legs,
                                                          const QString& fallback_underlying)
{
    const OptionBooks books = build_remaining_option_books(legs, fallback_underlying);
    return {std::max(0, book_totals(books.long_open).quantity), std::max(0, book_totals(books.short_open).quantity)};
}

std::optional<double> compute_open_contract_avg_entry_from_legs(const std::vector<OptionLeg>& legs,
                                                                const QString& fallback_underlying)
{
    const OptionBooks books = build_remaining_option_books(legs, fallback_underlying);
    const BookTotals long_side = book_totals(books.long_open);
    const BookTotals short_side = book_totals(books.short_open);
    const int total = std::max(0, long_side.quantity) + std::max(0, short_side.quantity);
    if (total <= 0) {
        return std::nullopt;
    }
    // Long 2 at 3.00 and short 1 at 9.00 give (-6.00 + 9.00) / 3 = 1.00. The divisor is the gross
    // number of contracts, so long and short ones do not offset each other.
    return ((-long_side.value) + short_side.value) / total;
}

}  // namespace trade
