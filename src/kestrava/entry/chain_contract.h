#pragma once
// The option chain lookup's rows and its chosen contract: the text of a chain cell as the table
// shows it, and the four-key chain contract ({expiration, right, strike, entry_price}) a row
// hands to an option leg. Values pass through as the quote service gave them. Pure functions.
#include <QString>

#include <string_view>

#include "base/json.h"

namespace kestrava {

// Empty for null, zero and the empty text; integers as digits; reals in their shortest
// round-trip form with ".0" on whole values ("150.0", "0.2734", "1e-05"); NaN as "nan".
QString chain_cell_text(const Json& value);

// The lookup table's cell of the column `key` (the service's column name): chain_cell_text,
// except that a count (volume, openInterest) sent as a whole real shows its digits ("3" for 3.0)
// and a volatility below the service's placeholder bound (option_chain::is_missing_volatility,
// e.g. its 1e-05 for "none") is missing and shows empty.
QString chain_column_text(std::string_view key, const Json& value);

// True when a value exists and is neither zero nor the empty text (NaN is present).
bool chain_value_present(const Json& value);

// `row` under the service's column names (strike, lastPrice, bid, ask, ...). The entry price is
// lastPrice when present, else ask when present, else bid as it is.
Json chain_contract_for_row(const Json& row, const QString& expiration, const QString& right);

// True for a real calendar date written YYYY-MM-DD (blanks around it allowed).
bool is_expiration_date_text(const QString& text);

}  // namespace kestrava
