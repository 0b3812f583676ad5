#pragma once
// The changes that the journal's entry actions make to one trade, apart from their dialogs: each
// changes the trade in memory and appends the journal entry that records it. Saving is the
// caller's.
#include "base/json.h"
#include "trade/trade_models.h"

namespace kestrava::journal {

// A buy or sell of shares ({"action","shares","price","fees","note"}). The entry's payload keeps
// the dialog's payload and adds what the transaction realized ("realized_pl", before fees; null
// when it closed nothing) and the signed position it left ("position_after").
void apply_stock_transaction(trade::TradeRecord& trade, const Json& payload);

// Appends `leg` (opening the trade again) with its "option_leg_add" entry.
void add_option_leg(trade::TradeRecord& trade, const trade::OptionLegRecord& leg, const QString& note);

// Sets the exit premium of the leg at `index` and closes the trade once no leg is open. False,
// with nothing changed, for an index outside the legs.
bool close_option_leg(trade::TradeRecord& trade, int index, double exit_price, const QString& note);

}  // namespace kestrava::journal
