#pragma once
// Position arithmetic behind the trade record dialogs' panels and previews: leg labels and cash
// effects, P/L of closing a leg or the whole trade at given premiums, and a stock trade's P/L on
// the stock panels. A trade's own P/L is never worked out here: it comes from trade/trade_pl,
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

// A stock trade's P/L on the stock panels, by the one trade P/L rule (trade/trade_pl): realized
// once closed, else open at the live price (journal::stock_live_spot); both count what partial
// sales stored as realized. The stock position and a transaction's projection are the journal's
// (journal/journal_display, journal/journal_pl).
std::optional<double> stock_panel_pl(const trade::TradeRecord& trade);

}  // namespace kestrava::records
