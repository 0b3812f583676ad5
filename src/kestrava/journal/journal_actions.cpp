/*
 * Applies stock buys and sells, option leg additions and leg closings to a trade record in memory.
 * Each change first settles the position fields, the status and the close time, then empties the
 * live snapshot, and last appends a journal entry through one shared helper. Stock changes take
 * their numbers from a projection of the trade as it stood before the change, so that call must
 * precede the first write to the trade.
 */
#include "kestrava/journal/journal_actions.h"

#include "base/values.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_pl.h"

#include <cmath>

namespace kestrava::journal {

using trade::TradeRecord;

namespace {

// A value that gives no number counts as 0, so a payload without usable fees adds nothing to the
// trade's total.
double number_or_zero(const Json& payload, const char* key)
{
    return base::safe_float(base::json_member(payload, key)).value_or(0.0);
}

// A note that is blank after trimming is replaced by the title, so the entry's note repeats the
// title instead of staying empty.
void append_entry(TradeRecord& trade, const QString& kind, const QString& title, const QString& note,
                  const Json& payload)
{
    trade::JournalEntryRecord entry;
    entry.kind = kind;
    entry.title = title;
    entry.note = note.trimmed().isEmpty() ? title : note.trimmed();
    entry.payload = payload;
    trade.journal_entries.push_back(std::move(entry));
}

}  // namespace

void apply_stock_transaction(TradeRecord& trade, const Json& payload)
{
    const Json& action_value = base::json_member(payload, "action");
    QString action = action_value.is_string() ? QString::fromStdString(action_value.get<std::string>()) : QString();
    // A missing, empty or non-string action counts as a buy; other text goes unchanged to the
    // projection and the title.
    if (action.isEmpty()) {
        action = QStringLiteral("buy");
    }
    const double shares = number_or_zero(payload, "shares");
    const double price = number_or_zero(payload, "price");
    const double fees = number_or_zero(payload, "fees");

    // The trade takes the position the dialog showed: the one projection decides both.
    const StockProjection projection = project_stock_transaction(trade, action, shares, price);
    if (projection.ends_flat()) {
        // The closed size stays stored, with the side and average it was held at.
        trade.stock_quantity = std::fabs(projection.current_signed);
        trade.stock_exit_price = price;
        trade.status = QString::fromLatin1(trade::CLOSED_STATUS);
        trade.closed_at = trade::utc_now_iso();
    } else {
        // The sign moves into the side: a new position of -30 is stored as quantity 30, side
        // "short". The exit price and close time are cleared because a trade closed earlier may be
        // open again.
        trade.stock_entry_price = projection.new_avg;
        trade.stock_quantity = std::fabs(projection.new_signed);
        trade.stock_position_side = projection.new_signed > 0 ? QStringLiteral("long") : QStringLiteral("short");
        trade.stock_exit_price.reset();
        trade.status = QString::fromLatin1(trade::ACTIVE_STATUS);
        trade.closed_at.clear();
    }
    // Fees add up over transactions: 1.50 followed by 2.00 leaves 3.50.
    trade.fees = trade.fees + fees;
    trade.live_snapshot = Json::object();

    // A payload that is not an object is replaced by an empty one, so that the two keys below can
    // be set.
    Json entry_payload = payload.is_object() ? payload : Json::object();
    entry_payload["realized_pl"] = base::json_or_null(projection.realized);
    entry_payload["position_after"] = projection.ends_flat() ? 0.0 : projection.new_signed;
    const QString title = journal_title_case(action) + QLatin1Char(' ') + general_number(shares) +
                          QStringLiteral(" shares @ ") + general_number(price);
    const Json& note = base::json_member(payload, "note");
    append_entry(trade, QStringLiteral("stock_transaction"), title,
                 note.is_string() ? QString::fromStdString(note.get<std::string>()) : QString(), entry_payload);
}

void add_option_leg(TradeRecord& trade, const trade::OptionLegRecord& leg, const QString& note)
{
    trade.option_legs.push_back(leg);
    trade.status = QString::fromLatin1(trade::ACTIVE_STATUS);
    trade.closed_at.clear();
    trade.live_snapshot = Json::object();
    const QString title = QStringLiteral("Added ") + journal_title_case(leg.side) + QLatin1Char(' ') +
                          QString::number(leg.contracts) + QLatin1Char(' ') + journal_title_case(leg.right) +
                          QLatin1Char(' ') + general_number(leg.strike);
    append_entry(trade, QStringLiteral("option_leg_add"), title, note, leg.to_dict());
}

bool close_option_leg(TradeRecord& trade, int index, double exit_price, const QString& note)
{
    // Checked before anything is written, so a refused index leaves no journal entry either.
    if (index < 0 || index >= static_cast<int>(trade.option_legs.size())) {
        return false;
    }
    trade::OptionLegRecord& leg = trade.option_legs[static_cast<size_t>(index)];
    leg.exit_price = exit_price;
    trade.live_snapshot = Json::object();
    Json payload = Json::object();
    payload["leg_index"] = index;
    payload["exit_price"] = exit_price;
    // Taken after the exit price is set, so the entry records the leg as closed.
    payload["leg"] = leg.to_dict();
    // Titles count legs from 1, the payload from 0: index 0 reads "Closed leg 1".
    const QString title = QStringLiteral("Closed leg %1 @ ").arg(index + 1) + general_number(exit_price);
    append_entry(trade, QStringLiteral("option_leg_close"), title, note, payload);
    bool any_open = false;
    for (const trade::OptionLegRecord& l : trade.option_legs) {
        any_open = any_open || l.is_open();
    }
    // While another leg is open, the status and close time stay as they were.
    if (!any_open) {
        trade.status = QString::fromLatin1(trade::CLOSED_STATUS);
        trade.closed_at = trade::utc_now_iso();
    }
    return true;
}

}  // namespace kestrava::journal
