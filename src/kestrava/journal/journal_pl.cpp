/*
 * Turns a trade record into the money figures and texts shown for it: a stock position's average
 * and profit after one more transaction, option marks, and open or closed profit. Nothing here
 * changes the record. A figure that lacks an input comes back as none rather than zero, and one
 * incomplete option leg empties the whole trade's total. Option marks are gathered first, one per
 * leg in leg order, and the open profit and the marks text are both built from that list. Trade
 * fees come off once per trade, never per leg.
 */
#include "kestrava/journal/journal_pl.h"

#include "base/text_format.h"
#include "base/values.h"
#include "kestrava/journal/journal_display.h"
#include "trade/option_mark_estimate.h"
#include "trade/trade_pl.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>

namespace kestrava::journal {

using trade::OptionLegRecord;
using trade::TradeRecord;

namespace {

constexpr double MULTIPLIER = 100.0;

// The match is exact: any side other than "buy" counts as sold.
double leg_direction(const OptionLegRecord& leg)
{
    return leg.side == QLatin1String("buy") ? 1.0 : -1.0;
}

double exact_stock_direction(const TradeRecord& trade)
{
    return trade.stock_position_side == QLatin1String("long") ? 1.0 : -1.0;
}

// Turns NaN into none, because a NaN inside an optional still counts as present and would spread
// through every average and profit computed from it.
std::optional<double> finite_or_none(const std::optional<double>& value)
{
    if (!value || std::isnan(*value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool StockProjection::ends_flat() const
{
    return std::fabs(new_signed) <= 1e-06;
}

// Works in signed share counts, long positive and short negative, so one sum covers adding,
// reducing, closing and reversing. Long 100 at 50, buying 50 at 56 gives 150 at (5000 + 2800) /
// 150 = 52. Selling 150 at 56 instead gives -50 at 56 and realizes (56 - 50) * 100 = 600.
StockProjection project_stock_transaction(const TradeRecord& trade, const QString& action, double shares, double price)
{
    StockProjection p;
    p.current_signed = stock_signed_quantity(trade, true);
    // An empty action counts as a buy; any other text than "buy" sells.
    const bool buys = action.isEmpty() || action == QLatin1String("buy");
    const double delta = buys ? shares : -shares;
    p.new_signed = p.current_signed + delta;
    const double old_size = std::fabs(p.current_signed);
    const double new_size = std::fabs(p.new_signed);
    p.current_avg = finite_or_none(trade.stock_entry_price);
    // Without a stored entry price the transaction's own price stands in, so a closing part then
    // realizes 0.
    if (!p.current_avg && price > 0) {
        p.current_avg = price;
    }
    // Tested first, since the weighted average below divides by the new size. The tolerance
    // absorbs rounding left by fractional shares.
    if (p.ends_flat()) {
        p.new_avg = std::nullopt;
    } else if (p.current_signed == 0.0 || (p.current_signed * delta > 0 && new_size > old_size)) {
        // From a flat start the old size is 0, so the basis has no weight and the average is
        // simply the price.
        const double basis = (p.current_avg && *p.current_avg != 0.0) ? *p.current_avg : price;
        p.new_avg = (old_size * basis + std::fabs(delta) * price) / new_size;
    } else if (p.current_signed * p.new_signed < 0) {
        // The position crossed zero: the old shares are all gone and what remains was opened at
        // this price.
        p.new_avg = price;
    } else {
        // A partial reduction leaves the average of the remaining shares as it was.
        p.new_avg = p.current_avg;
    }
    if (p.current_signed != 0.0 && p.current_signed * delta < 0 && p.current_avg && price > 0) {
        // Only shares that existed can be closed; the excess of a reversing order opens the other
        // side and realizes nothing.
        p.closed_qty = std::min(std::fabs(delta), old_size);
        const double direction = p.current_signed > 0 ? 1.0 : -1.0;
        p.realized = (price - *p.current_avg) * p.closed_qty * direction;
    }
    const auto live = stock_live_spot(trade);
    if (live && p.new_avg && new_size > 0) {
        const double direction = p.new_signed > 0 ? 1.0 : -1.0;
        p.projected_open_pnl = (*live - *p.new_avg) * new_size * direction;
    }
    p.position_text = stock_position_text(p.new_signed);
    return p;
}

// Adds what earlier partial closes realized to the open gain. Long 100 at 50, live 53, 40 already
// realized and 2 in fees: 300 + 40 - 2 = 338.
std::optional<double> stock_unrealized(const TradeRecord& trade, const std::optional<double>& live_spot)
{
    if (!live_spot || !trade.stock_entry_price || !trade.stock_quantity) {
        return std::nullopt;
    }
    return (*live_spot - *trade.stock_entry_price) * *trade.stock_quantity * exact_stock_direction(trade) +
           trade::stored_stock_realized(trade).sum - trade.fees;
}

std::optional<double> stock_realized(const TradeRecord& trade)
{
    const trade::StoredStockRealized stored = trade::stored_stock_realized(trade);
    // When the stored transactions end flat, their sum already holds the whole result; adding the
    // exit price difference as well would count the final close twice.
    if (stored.any && stored.last_left_flat) {
        return stored.sum - trade.fees;
    }
    if (!trade.stock_exit_price || !trade.stock_entry_price || !trade.stock_quantity) {
        return std::nullopt;
    }
    return (*trade.stock_exit_price - *trade.stock_entry_price) * *trade.stock_quantity * exact_stock_direction(trade) +
           stored.sum - trade.fees;
}

QString option_leg_key(const OptionLegRecord& leg)
{
    // The reports match stored mark rows by the same text.
    return trade::option_leg_key(leg);
}

// The index is zero-based and shown from one, so index 0 reads "Leg 1: ". Without an index the
// prefix is dropped.
QString option_leg_label(const OptionLegRecord& leg, std::optional<int> idx)
{
    QString text;
    if (idx) {
        text = QStringLiteral("Leg %1: ").arg(*idx + 1);
    }
    auto first_upper = [](const QString& s) { return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1).toLower(); };
    return text + first_upper(leg.side) + QLatin1Char(' ') + general_number(leg.contracts) + QLatin1Char(' ') +
           first_upper(leg.right) + QLatin1Char(' ') + general_number(leg.strike) + QStringLiteral(" exp ") +
           leg.expiration;
}

namespace {

// option_mark_or_estimate with the trade's stored prices in `spots`, read for the first leg that
// needs them: a trade's legs are estimated from the same prices.
std::optional<double> mark_or_estimate(const TradeRecord& trade, const OptionLegRecord& leg,
                                       const std::optional<double>& mark,
                                       std::optional<trade::MarkEstimateSpots>& spots)
{
    // A given mark wins even for a closed leg; only open legs are estimated.
    if (mark) {
        return mark;
    }
    if (!leg.is_open()) {
        return std::nullopt;
    }
    if (!spots) {
        spots = trade::stored_mark_estimate_spots(trade.live_snapshot, trade.entry_snapshot);
    }
    return trade::estimate_option_leg_mark(leg.to_dict(), *spots);
}

}  // namespace

std::optional<double> option_mark_or_estimate(const TradeRecord& trade, const OptionLegRecord& leg,
                                              const std::optional<double>& mark)
{
    std::optional<trade::MarkEstimateSpots> spots;
    return mark_or_estimate(trade, leg, mark, spots);
}

Marks option_marks(const TradeRecord& trade)
{
    // Read alone, in one pass over the live snapshot: the marks are a few of its members.
    const std::vector<Json> read = trade.live_snapshot.members({"option_marks", "option_leg_marks"});
    Marks positional;
    const Json& stored = read[0];
    if (stored.is_array()) {
        for (const Json& v : stored) {
            // Each array element takes a place, readable or not, so that position i still belongs
            // to leg i.
            positional.push_back(base::safe_float(v));
        }
    }
    // Legs with identical terms share a key, so each key holds its marks in stored order and each
    // leg takes the next one. With rows 1.20 and 1.30 under one key, the first such leg gets 1.20,
    // the second 1.30, and a third falls back to its position in the plain list.
    std::map<QString, std::deque<std::optional<double>>> queues;
    const Json& rows = read[1];
    if (rows.is_array()) {
        for (const Json& row : rows) {
            if (!row.is_object()) {
                continue;
            }
            const Json& key_value = base::json_member(row, "key");
            const QString key = key_value.is_null() ? QString() : base::json_to_text(key_value).trimmed();
            if (key.isEmpty()) {
                continue;
            }
            queues[key].push_back(base::safe_float(base::json_member(row, "mark")));
        }
    }
    Marks out;
    out.reserve(trade.option_legs.size());
    std::optional<trade::MarkEstimateSpots> spots;
    for (size_t i = 0; i < static_cast<size_t>(trade.option_legs.size()); ++i) {
        const OptionLegRecord& leg = trade.option_legs[i];
        std::optional<double> mark;
        auto found = queues.empty() ? queues.end() : queues.find(journal::option_leg_key(leg));
        if (found != queues.end() && !found->second.empty()) {
            // A matched row is used up even when it holds no mark: the leg then goes to the
            // estimate, not to the positional list.
            mark = found->second.front();
            found->second.pop_front();
        } else if (i < positional.size()) {
            mark = positional[i];
        }
        out.push_back(mark_or_estimate(trade, leg, mark, spots));
    }
    return out;
}

// Needs exactly one mark per leg.
std::optional<double> option_unrealized(const TradeRecord& trade, const Marks& marks)
{
    if (trade.option_legs.empty() || static_cast<qsizetype>(marks.size()) != trade.option_legs.size()) {
        return std::nullopt;
    }
    double total = 0.0;
    for (qsizetype i = 0; i < trade.option_legs.size(); ++i) {
        const OptionLegRecord& leg = trade.option_legs[i];
        // A leg already closed counts at its exit price, so a partly closed trade mixes fixed and
        // live results.
        const std::optional<double> value = leg.exit_price ? leg.exit_price : marks[i];
        if (!leg.entry_price || !value) {
            return std::nullopt;
        }
        const double d = leg_direction(leg);
        // Entry cash plus present value, both signed by side. Buying 2 at 1.50, now 2.00: -300 +
        // 400 = 100. Selling 1 at 3.00, now 2.00: 300 - 200 = 100.
        total += -d * *leg.entry_price * leg.contracts * MULTIPLIER + d * *value * leg.contracts * MULTIPLIER;
    }
    return total - trade.fees;
}

// Stays none until every leg has both an entry and an exit price.
std::optional<double> option_realized(const TradeRecord& trade)
{
    if (trade.option_legs.empty()) {
        return std::nullopt;
    }
    double total = 0.0;
    for (const OptionLegRecord& leg : trade.option_legs) {
        const auto pnl = option_leg_close_pnl(leg, leg.exit_price);
        if (!pnl) {
            return std::nullopt;
        }
        total += *pnl;
    }
    return total - trade.fees;
}

// Before fees, which belong to the trade; callers that sum legs subtract them afterwards.
std::optional<double> option_leg_close_pnl(const OptionLegRecord& leg, const std::optional<double>& exit_price)
{
    if (!leg.entry_price || !exit_price) {
        return std::nullopt;
    }
    const double d = leg_direction(leg);
    return -d * *leg.entry_price * leg.contracts * MULTIPLIER + d * *exit_price * leg.contracts * MULTIPLIER;
}

// Positive is money paid, negative money received, the sign that fmt_debit_credit reads. Buying 2
// at 1.50 gives 300, selling 1 at 2.50 gives -250, together a 50 debit.
std::optional<double> option_leg_cash_effect(const OptionLegRecord& leg)
{
    if (!leg.entry_price) {
        return std::nullopt;
    }
    return *leg.entry_price * leg.contracts * leg_direction(leg) * MULTIPLIER;
}

// An empty list sums to 0 here, while option_entry_value answers none for a trade without legs.
std::optional<double> option_legs_entry_value(const trade::OptionLegList& legs)
{
    double total = 0.0;
    for (const OptionLegRecord& leg : legs) {
        const auto cash = option_leg_cash_effect(leg);
        if (!cash) {
            return std::nullopt;
        }
        total += *cash;
    }
    return total;
}

std::optional<double> option_entry_value(const TradeRecord& trade)
{
    if (trade.option_legs.empty()) {
        return std::nullopt;
    }
    return option_legs_entry_value(trade.option_legs);
}

QString fmt_debit_credit(const std::optional<double>& value)
{
    if (!value) {
        return MISSING_TEXT;
    }
    // Amounts under half a cent would round to zero, so they get neither word.
    if (std::fabs(*value) < 0.005) {
        return QStringLiteral("$0.00 even");
    }
    return fmt_money(std::fabs(*value)) + (*value > 0 ? QStringLiteral(" debit") : QStringLiteral(" credit"));
}

QString option_marks_text(const TradeRecord& trade, const std::optional<Marks>& marks, std::optional<int> limit)
{
    const Marks values = marks ? *marks : journal::option_marks(trade);
    if (trade.option_legs.empty()) {
        return MISSING_TEXT;
    }
    QStringList parts;
    for (size_t i = 0; i < static_cast<size_t>(trade.option_legs.size()); ++i) {
        const bool known = i < values.size() && values[i];
        parts << QStringLiteral("L%1 ").arg(i + 1) +
                     (known ? QString::fromStdString(base::format_fixed(*values[i], 2)) : MISSING_TEXT);
    }
    // With five legs and a limit of 3, the first three are shown followed by " +2".
    if (limit && parts.size() > *limit) {
        const int left_out = static_cast<int>(parts.size()) - *limit;
        return parts.mid(0, *limit).join(QStringLiteral(", ")) + QStringLiteral(" +%1").arg(left_out);
    }
    return parts.join(QStringLiteral(", "));
}

CurrentAndPnl current_and_pnl(const TradeRecord& trade)
{
    if (trade.is_stock()) {
        const auto spot = base::safe_float(trade.live_snapshot.member("spot_price"));
        return {fmt_price(spot), is_closed(trade) ? stock_realized(trade) : stock_unrealized(trade, spot)};
    }
    // Read once and used for both the text and the profit, so the two agree and the snapshot is
    // not parsed again.
    const Marks marks = journal::option_marks(trade);
    return {option_marks_text(trade, marks, 3),
            is_closed(trade) ? option_realized(trade) : option_unrealized(trade, marks)};
}

}  // namespace kestrava::journal
