#pragma once
// Turns a ticker into market context: the symbol lookup (company name, current price, last daily
// close, market snapshot with the next earnings date), the live snapshot a stored trade or
// scenario keeps, and the current mark of an option leg with where it came from. Stateless and
// blocking (several quote-service requests per call); safe on any thread.
#include <QString>

#include <optional>
#include <stdexcept>

#include "base/json.h"
#include "base/values.h"

namespace kestrava {

// Prices are read by the shared tolerant number rule.
using base::safe_float;

// A ticker's context. A result with an empty error_text is a success, even without a spot price.
struct SymbolLookupResult {
    QString symbol;                        // trimmed, upper-cased; empty when the input was
    QString company_name;                  // empty when unknown
    std::optional<double> spot_price;      // latest trade price, else the last daily close
    std::optional<double> previous_close;  // last daily close of the market snapshot
    Json entry_snapshot = Json::object();  // market snapshot plus symbol/name/prices; empty on failure
    QString error_text;                    // empty on success, else the message for the user

    bool ok() const { return error_text.isEmpty(); }
};

// Trimmed and upper-cased.
QString normalize_ticker(const QString& symbol);

// The company's name from the quote service (quick quote, else company information); empty when
// unknown or on any failure.
QString company_name_for_symbol(const QString& symbol);

SymbolLookupResult lookup_symbol_context(const QString& symbol);

// The base live snapshot of a ticker: the lookup's entry snapshot with company_name, spot_price
// and previous_close always set (possibly empty or null) and error_text when the lookup failed.
// Inside a LiveSnapshotMemoScope (a background refresh run) each ticker is looked
// up once and every later call answers from that lookup.
Json refresh_live_snapshot(const QString& symbol);

// Thrown by require_live_snapshot when a refresh found no current price.
class LiveSnapshotUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The live snapshot for a background refresh item. A snapshot without a current price is not a
// refresh: this throws LiveSnapshotUnavailable (with the lookup's error text, or "No current
// price for <TICKER>.") so that the item counts as failed and its stored snapshot is kept.
Json require_live_snapshot(const QString& symbol);

// ---- option leg marks ----

inline constexpr const char* MARK_SOURCE_QUOTE = "quote";
inline constexpr const char* MARK_SOURCE_ESTIMATE = "estimate";
inline constexpr const char* MARK_SOURCE_UNAVAILABLE = "unavailable";

// {"mark", "source", "detail"} of one leg (in its mapping form): the live option quote when the
// quote service has one, else the estimate from the underlying's move, else unavailable. An
// incomplete leg (no expiration, strike or call/put right) is reported without any request.
Json option_leg_mark_snapshot(const QString& symbol, const Json& leg, const Json& live_snapshot = Json(),
                              const Json& entry_snapshot = Json(), bool allow_live_lookup = false);

// The mark alone, with the estimate allowed to ask for the underlying's latest price.
std::optional<double> option_leg_live_mark(const QString& symbol, const Json& leg);

}  // namespace kestrava
