/*
 * Turns a trade's stored leg premiums into labels, cash effects and profit or loss figures. The
 * leg arithmetic shares one sign rule, +1 for a buy and -1 otherwise, so an entry value is
 * positive for money paid and closing a leg reverses the entry's sign. A missing premium makes a
 * whole sum none rather than a partial total. Stock figures are handed to trade_pl together with
 * the journal's live spot.
 */
#include "kestrava/records/position_math.h"

#include "kestrava/journal/journal_display.h"
#include "kestrava/records/record_texts.h"
#include "trade/trade_pl.h"

namespace kestrava::records {

using trade::TradeRecord;

namespace {

// Exact match on lower-case "buy"; any other text, the empty one included, takes the sell sign.
double side_sign(const QString& side)
{
    return side == QLatin1String("buy") ? 1.0 : -1.0;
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
    // Sell 2 at 1.50, closed at 0.50: s is -1, so the entry contributes +300, the exit -100, and
    // the result is +200.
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
        // The chosen exit wins over an exit already stored on that leg. An open leg beyond the end
        // of marks counts as unpriced, which makes the whole projection none.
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

std::optional<double> stock_panel_pl(const TradeRecord& trade)
{
    return trade.is_closed() ? trade::stock_realized_pl(trade)
                             : trade::stock_open_pl_at(trade, journal::stock_live_spot(trade));
}

}  // namespace kestrava::records
