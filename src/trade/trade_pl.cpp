/*
 * Works out trade profit and loss from the journal's stored values alone, as cash flows with fees
 * taken off once per trade. known_pl splits on the normalized status: closed trades go to
 * realized_pl, all others to open_pl, and each then picks the stock or the option rules. Stock
 * results join the trade's price fields with amounts stored in its journal entries, while option
 * results need a price for each leg, which option_marks finds for open ones. A missing input gives
 * none rather than zero, so callers can tell "unknown" from "broke even".
 */
#include "trade/trade_pl.h"

#include "base/text_format.h"
#include "base/values.h"
#include "trade/option_mark_estimate.h"
#include "base/parallel_slices.h"
#include "base/report_math.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace trade {
namespace {

// Text form of a stored value as the P/L rules read it.
QString value_text(const Json& v)
{
    // Strings are taken as they are, since dump() would wrap them in quotes and the date and
    // number parsers would then see the quotes.
    if (v.is_string()) {
        return QString::fromStdString(v.get<std::string>());
    }
    if (v.is_null()) {
        return {};
    }
    if (v.is_boolean()) {
        return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (v.is_number_integer()) {
        return QString::fromStdString(v.dump());
    }
    if (v.is_number_float()) {
        return QString::fromStdString(base::float_repr(v.get<double>()));
    }
    // Arrays and objects become their JSON text.
    return QString::fromStdString(v.dump());
}

// Turns a price rise into a gain or a loss: shares bought at 10 and now at 8 give (8 - 10) * 100 =
// -200 when long and +200 when short. An empty side counts as long, any other text than "long" as
// short.
double stock_direction(const TradeRecord& trade)
{
    const QString side = trade.stock_position_side.toLower();
    return (side.isEmpty() || side == QLatin1String("long")) ? 1.0 : -1.0;
}

// Sign of the position's value; its negation is the sign of the cash that opened it, which is why
// the entry formulas use -dir.
double leg_direction(const OptionLegRecord& leg)
{
    return leg.side == QLatin1String("buy") ? 1.0 : -1.0;
}

// Fees count once per trade; the reader already turns a missing value into 0.0.
double fees_of(const TradeRecord& trade)
{
    return trade.fees;
}

// Read alone: a trade's P/L needs a few members of its live snapshot, not the whole of it.
Json snapshot_member(const TradeRecord& trade, const char* key)
{
    return trade.live_snapshot.member(key);
}

// Last resort for an open leg, reached only when neither a keyed nor a positional mark was found.
// The spots it works from come from the trade's own live and entry snapshots.
std::optional<double> estimated_mark(const TradeRecord& trade, const OptionLegRecord& leg)
{
    return estimate_option_leg_mark(leg.to_dict(),
                                    stored_mark_estimate_spots(trade.live_snapshot, trade.entry_snapshot));
}

std::optional<double> positional_mark(const TradeRecord& trade, int index)
{
    // The member comes back by value; binding it to a const reference keeps that temporary alive
    // until the function returns.
    const Json& marks = snapshot_member(trade, "option_marks");
    // The index is the leg's place among all legs, closed ones included, so the stored list has to
    // be laid out the same way. A list that is too short gives none, and the caller goes on to the
    // estimate.
    if (!marks.is_array() || index < 0 || static_cast<size_t>(index) >= marks.size()) {
        return std::nullopt;
    }
    return base::safe_float(marks[static_cast<size_t>(index)]);
}

// Normalizing first lets synonyms and differing case count as closed. realized_pl, open_pl and
// known_pl all ask here, so they cannot disagree about one trade.
bool is_closed_status(const TradeRecord& trade)
{
    return normalize_status(trade.status) == QLatin1String(CLOSED_STATUS);
}

// The instant a stored time names. A time without an offset is this machine's wall clock (the
// entry form writes opened_at so, while the journal's actions write closed_at in UTC), so the two
// kinds compare once both are instants.
QDateTime stored_instant(const base::IsoDateTime& dt)
{
    return dt.offset_seconds ? dt.to_qdatetime() : QDateTime(dt.date, dt.time, Qt::LocalTime);
}

}  // namespace

std::optional<base::IsoDateTime> parse_dt(const Json& value)
{
    if (base::is_empty_value(value)) {
        return std::nullopt;
    }
    QString text = value_text(value).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // The suffix is rewritten as a numeric offset before parsing: "2024-03-05T10:00:00Z" is parsed
    // as "2024-03-05T10:00:00+00:00".
    text.replace(QLatin1Char('Z'), QLatin1String("+00:00"));
    return base::parse_iso_datetime(text);
}

QString fmt_month(const Json& value)
{
    const auto dt = parse_dt(value);
    if (!dt) {
        return QStringLiteral("Unknown");
    }
    // The month is that of the parsed date; no conversion to UTC or local time is made here.
    return QString::fromStdString(fmt::format("{:04d}-{:02d}", dt->date.year(), dt->date.month()));
}

std::optional<double> avg_values(const std::vector<Json>& values)
{
    if (values.empty()) {
        return std::nullopt;
    }
    base::NeumaierAccumulator acc;
    for (const Json& v : values) {
        double x = 0.0;
        if (v.is_number()) {
            x = v.get<double>();
        } else if (v.is_boolean()) {
            x = v.get<bool>() ? 1.0 : 0.0;
        } else {
            const auto parsed = base::parse_float_text(value_text(v).toStdString());
            // Text that is no number becomes NaN and makes the whole mean NaN. It is not skipped,
            // since the divisor counts each value given.
            x = parsed ? *parsed : std::nan("");
        }
        acc.add(x);
    }
    // Unlike neumaier_sum, a non-finite correction (from infinite or overflowing values) is added too.
    return (acc.sum + acc.correction) / static_cast<double>(values.size());
}

// Relies on the journal entries' stored order: each entry with a readable amount overwrites
// last_left_flat, so the last of them decides. Entries without an amount change nothing.
StoredStockRealized stored_stock_realized(const TradeRecord& trade)
{
    StoredStockRealized out;
    for (const JournalEntryRecord& entry : trade.journal_entries) {
        if (entry.kind != QLatin1String("stock_transaction")) {
            continue;
        }
        const auto amount = base::safe_float(base::json_member(entry.payload, "realized_pl"));
        if (!amount) {
            continue;
        }
        out.any = true;
        out.sum += *amount;
        const auto after = base::safe_float(base::json_member(entry.payload, "position_after"));
        // The tolerance absorbs rounding left over from fractional share sums. A missing
        // position_after counts as not flat, which sends stock_realized_pl on to the stock fields.
        out.last_left_flat = after && std::fabs(*after) <= 1e-06;
    }
    return out;
}

std::optional<double> stock_realized_pl(const TradeRecord& trade)
{
    const StoredStockRealized stored = stored_stock_realized(trade);
    if (stored.any && stored.last_left_flat) {
        // The closing transaction's own result is among the stored amounts.
        return stored.sum - fees_of(trade);
    }
    if (!trade.stock_exit_price || !trade.stock_entry_price || !trade.stock_quantity) {
        return std::nullopt;
    }
    // The stock fields cover only the remaining position, so earlier results are added. Long 100
    // shares from 10 to 12 with 50 already stored and fees of 5 gives 200 + 50 - 5 = 245. Had the
    // last transaction left the position flat, its 200 would already be in the sum, and adding it
    // here would count it twice.
    return ((*trade.stock_exit_price - *trade.stock_entry_price) * *trade.stock_quantity) * stock_direction(trade) +
           stored.sum - fees_of(trade);
}

std::optional<double> stock_open_pl(const TradeRecord& trade)
{
    return stock_open_pl_at(trade, base::safe_float(snapshot_member(trade, "spot_price")));
}

std::optional<double> stock_open_pl_at(const TradeRecord& trade, std::optional<double> spot)
{
    if (!spot || !trade.stock_entry_price || !trade.stock_quantity) {
        return std::nullopt;
    }
    return ((*spot - *trade.stock_entry_price) * *trade.stock_quantity) * stock_direction(trade) +
           stored_stock_realized(trade).sum - fees_of(trade);
}

// Lookups compare this text exactly with the stored "key", so a change to the order, case,
// trimming or decimals would cut existing marks off from their legs. Example:
// "buy|2|call|150.000000|2025-01-17|1.500000". Without an entry price the key ends in the last
// separator.
QString option_leg_key(const OptionLegRecord& leg)
{
    // Built in place: every P/L of an option trade names each of its legs this way, and a
    // formatting library's round trip through UTF-8 cost more than the P/L itself.
    QString key;
    key.reserve(64);
    key += leg.side.trimmed().toLower();
    key += u'|';
    key += QString::number(leg.contracts);
    key += u'|';
    key += leg.right.trimmed().toLower();
    key += u'|';
    key += QLatin1String(base::format_fixed(leg.strike, 6));
    key += u'|';
    key += leg.expiration.trimmed();
    key += u'|';
    if (leg.entry_price) {
        key += QLatin1String(base::format_fixed(*leg.entry_price, 6));
    }
    return key;
}

namespace {

// The live snapshot's stored leg marks that have a key and a usable mark, in stored order.
std::vector<std::pair<QString, double>> snapshot_leg_marks(const TradeRecord& trade)
{
    std::vector<std::pair<QString, double>> out;
    const Json& rows = snapshot_member(trade, "option_leg_marks");
    if (!rows.is_array()) {
        return out;
    }
    for (const Json& row : rows) {
        if (!row.is_object()) {
            continue;
        }
        const QString key = row.contains("key") ? value_text(row["key"]) : QString();
        const auto mark = row.contains("mark") ? base::safe_float(row["mark"]) : std::nullopt;
        if (!key.isEmpty() && mark) {
            out.emplace_back(key, *mark);
        }
    }
    return out;
}

}  // namespace

std::vector<std::optional<double>> option_marks(const TradeRecord& trade)
{
    // Legs with equal terms share a key, so each key holds a queue. With stored marks 1.2 and 1.3
    // under one key, the first such leg takes 1.2 and the second 1.3; a third finds the queue
    // empty and falls through to the positional mark.
    std::map<QString, std::deque<double>> keyed;
    for (const auto& [key, mark] : snapshot_leg_marks(trade)) {
        keyed[key].push_back(mark);
    }
    std::vector<std::optional<double>> out;
    out.reserve(trade.option_legs.size());
    for (qsizetype i = 0; i < trade.option_legs.size(); ++i) {
        const OptionLegRecord& leg = trade.option_legs[i];
        if (leg.exit_price) {
            // A closed leg still takes a place in the result, because option_open_pl indexes the
            // marks by leg position.
            out.emplace_back(std::nullopt);
            continue;
        }
        auto it = keyed.find(option_leg_key(leg));
        if (it != keyed.end() && !it->second.empty()) {
            out.emplace_back(it->second.front());
            it->second.pop_front();
            continue;
        }
        auto mark = positional_mark(trade, static_cast<int>(i));
        if (!mark) {
            mark = estimated_mark(trade, leg);
        }
        out.push_back(mark);
    }
    return out;
}

// Finds one leg's mark without working out the others. No mark is used up here: the first stored
// row with the leg's key gives the answer.
std::optional<double> option_leg_mark(const TradeRecord& trade, const OptionLegRecord& leg, int index)
{
    if (leg.exit_price) {
        return std::nullopt;
    }
    // The leg's key always holds separators, so it never matches a row without one.
    const QString key = option_leg_key(leg);
    for (const auto& [row_key, mark] : snapshot_leg_marks(trade)) {
        if (row_key == key) {
            return mark;
        }
    }
    if (auto mark = positional_mark(trade, index)) {
        return mark;
    }
    return estimated_mark(trade, leg);
}

std::optional<double> option_realized_pl(const TradeRecord& trade)
{
    if (trade.option_legs.empty()) {
        return std::nullopt;
    }
    double total = 0.0;
    for (const OptionLegRecord& leg : trade.option_legs) {
        if (!leg.entry_price || !leg.exit_price) {
            // One leg without both prices leaves the whole trade without a result, since a partial
            // sum would look like a real figure.
            return std::nullopt;
        }
        const double dir = leg_direction(leg);
        const double contracts = static_cast<double>(leg.contracts);
        // Cash paid is negative and cash received positive. Buying 2 contracts at 1.50 and selling
        // at 2.00 gives -3.00 + 4.00 = 1.00, times CONTRACT_MULTIPLIER.
        const double entry_cash = ((-dir * *leg.entry_price) * contracts) * CONTRACT_MULTIPLIER;
        const double exit_cash = ((*leg.exit_price * dir) * contracts) * CONTRACT_MULTIPLIER;
        total = total + (entry_cash + exit_cash);
    }
    return total - fees_of(trade);
}

std::optional<double> option_open_pl(const TradeRecord& trade)
{
    if (trade.option_legs.empty()) {
        return std::nullopt;
    }
    const auto marks = option_marks(trade);
    double total = 0.0;
    for (qsizetype i = 0; i < trade.option_legs.size(); ++i) {
        const OptionLegRecord& leg = trade.option_legs[i];
        // A leg already closed counts at its exit price, so a partly closed trade's open P/L
        // includes what those legs realized.
        const std::optional<double> exit_or_mark = leg.exit_price ? leg.exit_price : marks[i];
        if (!leg.entry_price || !exit_or_mark) {
            return std::nullopt;
        }
        const double dir = leg_direction(leg);
        const double contracts = static_cast<double>(leg.contracts);
        const double entry_cash = ((-dir * *leg.entry_price) * contracts) * CONTRACT_MULTIPLIER;
        const double current_cash = ((*exit_or_mark * dir) * contracts) * CONTRACT_MULTIPLIER;
        total = total + (entry_cash + current_cash);
    }
    return total - fees_of(trade);
}

std::optional<double> realized_pl(const TradeRecord& trade)
{
    if (!is_closed_status(trade)) {
        return std::nullopt;
    }
    return trade.is_stock() ? stock_realized_pl(trade) : option_realized_pl(trade);
}

// Covers each status other than closed, the watchlist included; such a trade gives none when its
// prices are missing.
std::optional<double> open_pl(const TradeRecord& trade)
{
    if (is_closed_status(trade)) {
        return std::nullopt;
    }
    return trade.is_stock() ? stock_open_pl(trade) : option_open_pl(trade);
}

std::optional<double> known_pl(const TradeRecord& trade)
{
    return is_closed_status(trade) ? realized_pl(trade) : open_pl(trade);
}

std::vector<std::optional<double>> known_pls(const std::vector<TradeRecord>& trades)
{
    // Below this many trades a helper thread costs more than it saves.
    constexpr size_t kTradesPerSlice = 500;
    constexpr size_t kMostSlices = 8;
    // Sized before the slices start, so they write to separate elements and the vector never
    // reallocates under them.
    std::vector<std::optional<double>> out(trades.size());
    // Each slice writes its own figures; a trade's snapshots parse once, whichever slice reads
    // them first.
    base::run_each_in_slices(trades.size(), base::list_slices(trades.size(), kTradesPerSlice, kMostSlices),
                             [&](size_t i) { out[i] = known_pl(trades[i]); });
    return out;
}

std::optional<double> hold_days(const TradeRecord& trade, const std::optional<QDateTime>& now)
{
    // created_at stands in only for an empty opened_at. An opened_at that is present but does not
    // parse gives none.
    const QString opened_text = trade.opened_at.isEmpty() ? trade.created_at : trade.opened_at;
    const auto opened = parse_dt(Json(opened_text.toStdString()));
    if (!opened) {
        return std::nullopt;
    }
    const auto closed = parse_dt(Json(trade.closed_at.toStdString()));
    const QDateTime start = stored_instant(*opened);
    // The status plays no part: an empty or unreadable closed_at makes the trade count up to now.
    const QDateTime end = closed ? stored_instant(*closed) : (now ? *now : QDateTime::currentDateTimeUtc());
    const double days = static_cast<double>(start.msecsTo(end)) / 1000.0 / 86400.0;
    // An end before the start gives 0 rather than a negative time. 36 hours come out as 1.5 days.
    return std::max(0.0, days);
}

}  // namespace trade
