#include "kestrava/records/position_math.h"

#include "base/values.h"
#include "kestrava/records/record_texts.h"
#include "trade/trade_pl.h"

#include <algorithm>
#include <cmath>

namespace kestrava::records {

using trade::TradeRecord;

namespace {

double side_sign(const QString& side)
{
    return side == QLatin1String("buy") ? 1.0 : -1.0;
}

std::optional<double> first_number(const Json& snapshot, std::initializer_list<const char*> keys)
{
    if (!snapshot.is_object()) {
        return std::nullopt;
    }
    for (const char* key : keys) {
        const auto it = snapshot.find(key);
        if (it == snapshot.end()) {
            continue;
        }
        if (const auto value = base::safe_float(*it); value && !std::isnan(*value)) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

QString option_leg_label(const trade::OptionLegRecord& leg, std::optional<int> index)
{
    QString text;
    if (index) {
        text = QStringLiteral("Leg %1: ").arg(*index + 1);
    }
    return text + word_title(leg.side) + QLatin1Char(' ') + general_number(leg.contracts) + QLatin1Char(' ') +
           word_title(leg.right) + QLatin1Char(' ') + general_number(leg.strike) + QStringLiteral(" exp ") +
           leg.expiration;
}

std::optional<double> option_leg_cash_effect(const trade::OptionLegRecord& leg)
{
    if (!leg.entry_price) {
        return std::nullopt;
    }
    return *leg.entry_price * leg.contracts * side_sign(leg.side) * 100.0;
}

std::optional<double> option_legs_entry_value(const trade::OptionLegList& legs)
{
    double total = 0.0;
    for (const auto& leg : legs) {
        const auto cash = option_leg_cash_effect(leg);
        if (!cash) {
            return std::nullopt;
        }
        total += *cash;
    }
    return total;
}

std::optional<double> option_leg_close_pnl(const trade::OptionLegRecord& leg, std::optional<double> exit_price)
{
    if (!leg.entry_price || !exit_price) {
        return std::nullopt;
    }
    const double s = side_sign(leg.side);
    return (-s * *leg.entry_price * leg.contracts * 100.0) + (s * *exit_price * leg.contracts * 100.0);
}

int open_contracts(const trade::OptionLegList& legs)
{
    int total = 0;
    for (const auto& leg : legs) {
        if (leg.is_open()) {
            total += leg.contracts;
        }
    }
    return total;
}

std::optional<double> projected_known_option_pnl(const TradeRecord& trade,
                                                 const std::vector<std::optional<double>>& marks, int selected_index,
                                                 double selected_exit)
{
    double total = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(trade.option_legs.size()); ++i) {
        const auto& leg = trade.option_legs[i];
        std::optional<double> value = leg.exit_price;
        if (static_cast<int>(i) == selected_index) {
            value = selected_exit;
        } else if (!leg.exit_price) {
            value = i < marks.size() ? marks[i] : std::nullopt;
        }
        const auto pnl = option_leg_close_pnl(leg, value);
        if (!pnl) {
            return std::nullopt;
        }
        total += *pnl;
    }
    return total - trade.fees;
}

std::optional<double> stock_live_spot(const TradeRecord& trade)
{
    return first_number(trade.live_snapshot, {"spot_price", "last_price", "regular_market_price"});
}

double stock_signed_quantity(const TradeRecord& trade, bool treat_closed_as_flat)
{
    if (treat_closed_as_flat && trade.is_closed()) {
        return 0.0;
    }
    const double quantity = std::fabs(trade.stock_quantity.value_or(0.0));
    const QString side = trade.stock_position_side.isEmpty() ? QStringLiteral("long") : trade.stock_position_side;
    return side.toLower() == QLatin1String("short") ? -quantity : quantity;
}

QString stock_position_text(double signed_quantity)
{
    const double size = std::fabs(signed_quantity);
    if (size <= 1e-6) {
        return QStringLiteral("Flat");
    }
    return (signed_quantity > 0 ? QStringLiteral("Long ") : QStringLiteral("Short ")) + general_number(size) +
           QStringLiteral(" sh");
}

std::optional<double> stock_panel_pl(const TradeRecord& trade)
{
    return trade.is_closed() ? trade::stock_realized_pl(trade) : trade::stock_open_pl_at(trade, stock_live_spot(trade));
}

StockProjection project_stock_transaction(const TradeRecord& trade, const QString& action, double shares, double price)
{
    StockProjection out;
    out.current_signed = stock_signed_quantity(trade, true);
    const QString verb = action.isEmpty() ? QStringLiteral("buy") : action;
    const double delta = verb == QLatin1String("buy") ? shares : -shares;
    out.new_signed = out.current_signed + delta;
    out.current_avg = trade.stock_entry_price;
    if (!out.current_avg && price > 0) {
        out.current_avg = price;
    }
    const double current_size = std::fabs(out.current_signed);
    const double new_size = std::fabs(out.new_signed);
    if (new_size > 1e-6) {
        const bool grows = out.current_signed == 0.0 || (out.current_signed * delta > 0 && new_size > current_size);
        if (grows) {
            const double basis = out.current_avg ? *out.current_avg : (price > 0 ? price : 0.0);
            out.new_avg = (current_size * basis + std::fabs(delta) * price) / new_size;
        } else if (out.current_signed * out.new_signed < 0) {
            out.new_avg = price;
        } else {
            out.new_avg = out.current_avg;
        }
    }
    if (out.current_signed != 0.0 && out.current_signed * delta < 0 && out.current_avg && price > 0) {
        out.closed_qty = std::min(std::fabs(delta), current_size);
        out.realized = (price - *out.current_avg) * out.closed_qty * (out.current_signed > 0 ? 1.0 : -1.0);
    }
    const auto live = stock_live_spot(trade);
    if (live && out.new_avg && new_size > 0) {
        out.projected_open_pnl = (*live - *out.new_avg) * new_size * (out.new_signed > 0 ? 1.0 : -1.0);
    }
    out.position_text = stock_position_text(out.new_signed);
    return out;
}

}  // namespace kestrava::records
