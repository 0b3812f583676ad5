#pragma once
// The next earnings date of a symbol: every earnings-related value the quote service offers (the
// earnings-dates table, the event calendar, the company information) turned into UTC date-times,
// repeats dropped, and the earliest date from today on picked. Best effort throughout: a source
// or value that fails is skipped. Stateless; any thread may call these.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace quote {
class QuoteClient;
}

namespace market {

inline constexpr int EARNINGS_ROW_LIMIT = 12;

// One market-data value as a UTC date-time, or no value. Numbers (and digit-only texts) are
// seconds since 1970, or milliseconds when above 10^12; texts are ISO 8601 ("Z" allowed) or one
// of YYYY-MM-DD, MM/DD/YYYY, YYYY/MM/DD. A date-time without a zone keeps its clock reading as
// UTC. Results outside the years 1..9999 give no value.
std::optional<QDateTime> to_utc_datetime(const Json& value);
std::optional<QDateTime> to_utc_datetime(const QDateTime& value);
std::optional<QDateTime> to_utc_datetime(const QDate& value);

// The earnings-related entries of a calendar mapping (keys containing "earning", any case), in
// the mapping's order. Anything that is not a mapping gives an empty list.
std::vector<Json> calendar_earnings_values(const Json& calendar_payload);

// Every distinct earnings instant the client offers for `symbol`, ascending.
std::vector<QDateTime> extract_earnings_datetimes(quote::QuoteClient& client, const std::string& symbol,
                                                  int limit = EARNINGS_ROW_LIMIT);

// The earliest candidate date on or after `today` (the current UTC date when not given).
std::optional<QDate> next_earnings_date_from_candidates(const std::vector<QDateTime>& candidates,
                                                        std::optional<QDate> today = std::nullopt);

// The next earnings date of a symbol (trimmed, upper-cased); no value when the symbol is blank,
// nothing is found or anything fails. Blank symbols make no request.
std::optional<QDate> fetch_next_earnings_date(const QString& symbol);
std::optional<QDate> fetch_next_earnings_date(const QString& symbol, quote::QuoteClient* client);

}  // namespace market
