#pragma once
// The cash a generic option trade (option_trade_model.h) was opened with: positive is a debit
// paid, negative a credit received. Only the first opening batch counts, the legs stamped in the
// same whole second as the earliest stamped leg, since legs may have been added later.
#include "trade/option_trade_model.h"

#include <QString>

#include <optional>

namespace trade {

// No value when the trade has neither an opening option leg nor a share leg. Legs without a
// stamp of their own take the trade's opened_at, else its created_at; a time without a zone
// (Qt::LocalTime) is read as a UTC clock reading.
std::optional<double> compute_trade_entry_cashflow(const OptionTrade& trade);

// "Debit $1,234.50", "Credit $250.00", "Flat $0.00" below half a cent, "—" without a value.
QString format_entry_cashflow_label(std::optional<double> value);

}  // namespace trade
