#pragma once
// Parsers of the quote service's JSON answers into the client's typed results. Pure functions:
// they never throw and turn a malformed body into a failure with an error text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "quote/chain_answer.h"
#include "quote/quote_client.h"

namespace quote {

namespace parse {

// /v8/finance/chart: bars of chart.result[0]. Daily and longer bars are stamped 00:00 of their
// day in the exchange's zone, and a second bar of the same day (the service's live bar) is
// merged into the first. A date range in `request` keeps only the bars of [start, end).
Result<PriceHistory> chart(const Json& body, const HistoryRequest& request);
// /v7/finance/quote: the entry of `symbol` (letter case ignored).
Result<FastQuote> quote(const Json& body, const std::string& symbol);
// /v7/finance/options: the listed expirations.
Result<OptionExpirations> expirations(const Json& body);
// /v7/finance/options?date=..: the chain of the first options block; a missing block, or one of
// another date than `expiration`, is a failure.
Result<OptionChain> option_chain(const Json& body, const std::string& expiration);
// The same over an answer read by read_chain_answer; its contract lists are moved into the chain.
Result<OptionChain> option_chain(ChainAnswer& answer, const std::string& expiration);
// The day ("YYYY-MM-DD", UTC) that the first options block of an answer names as its own
// expiration; none when the answer names none. An answer asked without a date holds the chain of
// the nearest expiration, and this is how a reader tells which one it is.
std::optional<std::string> chain_expiration(const Json& body);
// Reads the cell `key` of a contract row into `row` (a key of no column is ignored); a cell that
// is no value of its column leaves the column empty.
void set_row_cell(OptionRow& row, std::string_view key, const Json& value);
// /v10/finance/quoteSummary?modules=calendarEvents: the event calendar mapping.
Result<Json> calendar(const Json& body);
// The same answer as earnings events (earningsDate and earningsCallDate), newest first.
Result<EarningsDates> earnings_dates(const Json& body, int limit);
// /v10/finance/quoteSummary: every module flattened into one mapping; {"raw": x, ...} becomes x,
// "maxAge" and empty objects are dropped.
Result<Json> quote_summary(const Json& body);

// The service's error description in an answer ({"chart": {"error": {...}}} and the like), or "".
std::string service_error(const Json& body);
// A number, or {"raw": number}; none otherwise.
std::optional<double> number(const Json& value);
// Epoch seconds as "YYYY-MM-DD" of the UTC date.
std::string utc_date_text(std::int64_t epoch_seconds);

}  // namespace parse
}  // namespace quote
