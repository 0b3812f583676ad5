#pragma once
// What the journal shows of a trade's entry: the snapshot picture's payload and legs, and the
// entry snapshot fragment (rich text; every stored value in it is escaped).
#include "base/json.h"
#include "trade/snapshot_payload.h"
#include "trade/trade_models.h"

#include <QString>
#include <vector>

namespace kestrava::journal {

// The plain text of a value in the record dialogs' key/value grids (not escaped).
QString display_text(const Json& value);

// The strategy key of a trade's snapshot payload: its template (its label without one) in key
// form, or the snapshot key of the entry template of that name ("Single Leg" named after the
// first leg).
QString snapshot_strategy_key(const trade::TradeRecord& trade);
Json snapshot_payload_for_trade(const trade::TradeRecord& trade);
std::vector<trade::SnapshotLeg> snapshot_legs_for_trade(const trade::TradeRecord& trade);
QString snapshot_html_for_trade(const trade::TradeRecord& trade);

}  // namespace kestrava::journal
