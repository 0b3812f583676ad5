#pragma once
// The journal windows' position arithmetic: what one stock buy or sell does to a position, the
// stock and option P/L of a trade, option leg keys, labels and marks from the stored live
// snapshot, entry cash and the current-value text of a journal row. Pure functions over stored
// data: no network request and no store access.
#include "trade/trade_models.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kestrava::journal {

using Marks = std::vector<std::optional<double>>;

// What one buy or sell of shares does to a stock trade's position, worked out without changing
// it. The one rule for a transaction: the stock transaction dialog shows it and the journal's
// transaction stores it, so that the trade holds after Apply what the dialog showed before.
struct StockProjection {
    double current_signed = 0.0;
    double new_signed = 0.0;
    std::optional<double> current_avg;  // the price stands in for a missing or unreadable average
    std::optional<double> new_avg;      // none once flat
    double closed_qty = 0.0;
    std::optional<double> realized;            // before fees
    std::optional<double> projected_open_pnl;  // before fees
    QString position_text;

    // The position ends flat: the trade closes.
    bool ends_flat() const;
};

// `action` "buy" buys, anything else sells; `shares` and `price` per share; fees take no part.
StockProjection project_stock_transaction(const trade::TradeRecord& trade, const QString& action, double shares,
                                          double price);
// Open P/L at `live_spot`, fees subtracted once, plus what earlier transactions realized.
std::optional<double> stock_unrealized(const trade::TradeRecord& trade, const std::optional<double>& live_spot);
std::optional<double> stock_realized(const trade::TradeRecord& trade);

QString option_leg_key(const trade::OptionLegRecord& leg);
QString option_leg_label(const trade::OptionLegRecord& leg, std::optional<int> idx = std::nullopt);
Marks option_marks(const trade::TradeRecord& trade);
std::optional<double> option_mark_or_estimate(const trade::TradeRecord& trade, const trade::OptionLegRecord& leg,
                                              const std::optional<double>& mark);
std::optional<double> option_unrealized(const trade::TradeRecord& trade, const Marks& marks);
std::optional<double> option_realized(const trade::TradeRecord& trade);
std::optional<double> option_leg_close_pnl(const trade::OptionLegRecord& leg, const std::optional<double>& exit_price);
std::optional<double> option_leg_cash_effect(const trade::OptionLegRecord& leg);
std::optional<double> option_legs_entry_value(const trade::OptionLegList& legs);
std::optional<double> option_entry_value(const trade::TradeRecord& trade);
QString fmt_debit_credit(const std::optional<double>& value);
QString option_marks_text(const trade::TradeRecord& trade, const std::optional<Marks>& marks = std::nullopt,
                          std::optional<int> limit = std::nullopt);

struct CurrentAndPnl {
    QString text;
    std::optional<double> pnl;
};
CurrentAndPnl current_and_pnl(const trade::TradeRecord& trade);

}  // namespace kestrava::journal
