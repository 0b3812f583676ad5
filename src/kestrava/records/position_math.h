#pragma once
// Position arithmetic behind the trade record dialogs' panels and previews: leg labels and cash
// effects, P/L of closing a leg or the whole trade at given premiums, and the projection of a
// stock buy or sell. A trade's own P/L is never worked out here: it comes from trade/trade_pl,
// so that every window shows the same figure. Pure functions of the trade's stored fields;
// nothing is fetched.
#include "trade/trade_models.h"

#include <QString>

#include <optional>
#include <vector>

namespace kestrava::records {

// "Leg 2: Sell 2 Call 160 exp 2025-01-17"; without an index the "Leg N: " prefix is left out.
QString option_leg_label(const trade::OptionLegRecord& leg, std::optional<int> index = std::nullopt);
// Entry premium × contracts × 100, positive for a buy (debit), negative otherwise; none unpriced.
std::optional<double> option_leg_cash_effect(const trade::OptionLegRecord& leg);
// Sum of the cash effects of every leg given; none as soon as one is unpriced; 0 for none.
std::optional<double> option_legs_entry_value(const trade::OptionLegList& legs);
// s × (exit − entry) × contracts × 100; none without entry or exit.
std::optional<double> option_leg_close_pnl(const trade::OptionLegRecord& leg, std::optional<double> exit_price);
// Contracts of the legs still open.
int open_contracts(const trade::OptionLegList& legs);
// The known P/L once the leg at `selected_index` is closed at `selected_exit`: closed legs at
// their exits, other open legs at their marks, fees taken once.
std::optional<double> projected_known_option_pnl(const trade::TradeRecord& trade,
                                                 const std::vector<std::optional<double>>& marks, int selected_index,
                                                 double selected_exit);

// The trade's current live price from its stored live snapshot.
std::optional<double> stock_live_spot(const trade::TradeRecord& trade);
// Signed share count: positive long, negative short; a closed trade counts flat when asked.
double stock_signed_quantity(const trade::TradeRecord& trade, bool treat_closed_as_flat);
// "Flat", "Long 100 sh", "Short 50 sh".
QString stock_position_text(double signed_quantity);
// A stock trade's P/L on the stock panels, by the one trade P/L rule (trade/trade_pl): realized
// once closed, else open at stock_live_spot; both count what partial sales stored as realized.
std::optional<double> stock_panel_pl(const trade::TradeRecord& trade);

struct StockProjection {
    double current_signed = 0.0;
    double new_signed = 0.0;
    std::optional<double> current_avg;
    std::optional<double> new_avg;
    double closed_qty = 0.0;
    std::optional<double> realized;  // P/L on the shares this transaction closes
    std::optional<double> projected_open_pnl;
    QString position_text;
};

StockProjection project_stock_transaction(const trade::TradeRecord& trade, const QString& action, double shares,
                                          double price);

}  // namespace kestrava::records
