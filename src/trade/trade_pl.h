#pragma once
// How much money a journal trade made or is making: realized P/L of closed trades, open P/L
// against the stored live snapshot, current marks of option legs, the option leg key that ties
// a stored mark to its leg, and holding time. Pure functions; any thread may call them.
#include "base/iso_datetime.h"
#include "base/json.h"
#include "trade/contract_multiplier.h"
#include "trade/trade_models.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace trade {

// ISO date or date-time of any stored value; "Z" means UTC. None when it does not parse.
std::optional<base::IsoDateTime> parse_dt(const Json& value);
// "YYYY-MM" of a time stamp, or "Unknown".
QString fmt_month(const Json& value);
// Mean with compensated summation; none for no values. Values are numbers or numeric text.
std::optional<double> avg_values(const std::vector<Json>& values);

// What the journal's stock transactions realized, from the "realized_pl" of each
// "stock_transaction" entry: partial sales, flips and sales of a reopened trade keep their result
// there, since the trade's stock fields only describe the position left afterwards. A trade
// without such entries has none and its P/L comes from the stock fields alone.
struct StoredStockRealized {
    bool any = false;             // at least one entry holds a realized amount
    double sum = 0.0;             // their total, before fees
    bool last_left_flat = false;  // the latest such transaction closed the position
};
StoredStockRealized stored_stock_realized(const TradeRecord& trade);

std::optional<double> stock_realized_pl(const TradeRecord& trade);
// Open P/L of the shares held at the live snapshot's "spot_price", plus what earlier
// transactions realized, less fees.
std::optional<double> stock_open_pl(const TradeRecord& trade);
// The same at a spot price the caller read (a panel that also takes "last_price"); none
// without one.
std::optional<double> stock_open_pl_at(const TradeRecord& trade, std::optional<double> spot);

// "side|contracts|right|strike|expiration|entry", strike and entry with six decimals.
QString option_leg_key(const OptionLegRecord& leg);
// Mark of every leg in leg order: none for closed legs; stored keyed marks first, then the
// positional list, then the estimate without live lookups.
std::vector<std::optional<double>> option_marks(const TradeRecord& trade);
std::optional<double> option_leg_mark(const TradeRecord& trade, const OptionLegRecord& leg, int index);

std::optional<double> option_realized_pl(const TradeRecord& trade);
std::optional<double> option_open_pl(const TradeRecord& trade);

std::optional<double> realized_pl(const TradeRecord& trade);
std::optional<double> open_pl(const TradeRecord& trade);
std::optional<double> known_pl(const TradeRecord& trade);
// known_pl of every trade, in order; a long list is worked out in a few slices side by side.
std::vector<std::optional<double>> known_pls(const std::vector<TradeRecord>& trades);

// Days held (fractional, at least 0), from opened_at (else created_at) to closed_at, each read as
// an instant: a time without an offset is this machine's local time. A trade that is not closed
// counts up to `now` (the present when not given).
std::optional<double> hold_days(const TradeRecord& trade, const std::optional<QDateTime>& now = std::nullopt);

}  // namespace trade
