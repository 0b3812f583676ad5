#include "kestrava/journal/journal_actions.h"

#include "base/values.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_pl.h"

#include <cmath>

namespace kestrava::journal {

using trade::TradeRecord;

namespace {

double number_or_zero(const Json& payload, const char* key)
{
    return base::safe_float(base::json_member(payload, key)).value_or(0.0);
}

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
    if (action.isEmpty()) {
        action = QStringLiteral("buy");
    }
    const double shares = number_or_zero(payload, "shares");
    const double price = number_or_zero(payload, "price");
    const double fees = number_or_zero(payload, "fees");

    // What the sale closes is worked out on the position before it changes.
    const StockProjection projection = project_stock_transaction(trade, action, shares, price);

    const double delta = action == QLatin1String("buy") ? shares : -shares;
    const double current_qty = is_closed(trade) ? 0.0 : trade.stock_quantity.value_or(0.0);
    const QString side = trade.stock_position_side.isEmpty() ? QStringLiteral("long") : trade.stock_position_side;
    const double current_signed = side == QLatin1String("long") ? current_qty : -current_qty;
    const double new_signed = current_signed + delta;
    const double old_size = std::fabs(current_signed);
    const double new_size = std::fabs(new_signed);
    const double stored_entry = trade.stock_entry_price.value_or(0.0);
    const double current_entry = stored_entry != 0.0 ? stored_entry : price;

    if (new_size <= 1e-06) {
        trade.stock_quantity = old_size;
        trade.stock_exit_price = price;
        trade.status = QString::fromLatin1(trade::CLOSED_STATUS);
        trade.closed_at = trade::utc_now_iso();
    } else {
        const bool grows = current_signed == 0.0 || (current_signed * delta > 0 && new_size > old_size);
        const bool crosses = current_signed != 0.0 && current_signed * new_signed < 0;
        if (grows) {
            trade.stock_entry_price = (old_size * current_entry + std::fabs(delta) * price) / new_size;
        } else if (crosses) {
            trade.stock_entry_price = price;
        }
        trade.stock_quantity = new_size;
        trade.stock_position_side = new_signed > 0 ? QStringLiteral("long") : QStringLiteral("short");
        trade.stock_exit_price.reset();
        trade.status = QString::fromLatin1(trade::ACTIVE_STATUS);
        trade.closed_at.clear();
    }
    trade.fees = trade.fees + fees;
    trade.live_snapshot = Json::object();

    Json entry_payload = payload.is_object() ? payload : Json::object();
    entry_payload["realized_pl"] = base::json_or_null(projection.realized);
    entry_payload["position_after"] = new_size <= 1e-06 ? 0.0 : new_signed;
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
    if (index < 0 || index >= static_cast<int>(trade.option_legs.size())) {
        return false;
    }
    trade::OptionLegRecord& leg = trade.option_legs[static_cast<size_t>(index)];
    leg.exit_price = exit_price;
    trade.live_snapshot = Json::object();
    Json payload = Json::object();
    payload["leg_index"] = index;
    payload["exit_price"] = exit_price;
    payload["leg"] = leg.to_dict();
    const QString title = QStringLiteral("Closed leg %1 @ ").arg(index + 1) + general_number(exit_price);
    append_entry(trade, QStringLiteral("option_leg_close"), title, note, payload);
    bool any_open = false;
    for (const trade::OptionLegRecord& l : trade.option_legs) {
        any_open = any_open || l.is_open();
    }
    if (!any_open) {
        trade.status = QString::fromLatin1(trade::CLOSED_STATUS);
        trade.closed_at = trade::utc_now_iso();
    }
    return true;
}

}  // namespace kestrava::journal
