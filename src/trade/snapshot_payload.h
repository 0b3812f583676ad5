#pragma once
// The description of one trade that the snapshot pictures are drawn from: a payload mapping for
// the trade as a whole and an ordered list of legs read attribute by attribute, plus the small
// readers and text helpers every snapshot step shares.
//
// Payload keys read: "strategy_key", the ticker from "underlying_symbol", else "underlying",
// else "symbol"; the entry spot from "underlying_price_at_open", else "spot"; and for the curve
// "stock_shares" and "stock_entry_price". Other keys are ignored.
//
// A leg attribute may be absent or carried but empty (null, false, 0, ""); readers name a value
// for each case. A leg without "leg_type" is an option leg; an empty or unknown leg_type is
// neither an option nor a stock leg.
#include "base/json.h"
#include "base/values.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace trade {

struct SnapshotLeg {
    Json attributes = Json::object();

    // An option leg as the journal supplies one.
    static SnapshotLeg option(const QString& side, const QString& right, const Json& strike, const Json& expiration,
                              const Json& qty, const Json& mid);
    // Shares per strategy unit at their entry price.
    static SnapshotLeg stock(const Json& qty, const Json& mid);

    // The attribute's value, or nullptr when the leg does not carry it.
    const Json* attribute(const char* name) const;
    // The attribute, `missing` when not carried, `empty` when carried but empty.
    Json read(const char* name, const Json& missing, const Json& empty) const;
    // The attribute, `missing` when not carried; a carried value passes unchanged.
    Json read(const char* name, const Json& missing) const;

    bool is_option_leg() const;
    bool is_stock_leg() const;
};

// base::safe_float truncated toward zero; no value also for infinities.
std::optional<std::int64_t> snapshot_int(const Json& value);

// Strict conversions of a carried value; both throw std::invalid_argument on anything else.
// A whole number: integers, booleans, reals truncated toward zero, text spelling an integer.
std::int64_t snapshot_whole(const Json& value, const char* what);
// A real: numbers, booleans, numeric text.
double snapshot_real(const Json& value, const char* what);

// The text form of a value, upper-cased (not trimmed); empty text for null.
QString snapshot_upper(const Json& value);

// "$1,234.50" (minus after the dollar sign, "$-3.00"); "—" without a value.
QString snapshot_money(std::optional<double> value, int digits = 2);

// YYYY-MM-DD for a date or date-time; other values as trimmed text; "—" when that is empty.
QString snapshot_date(const Json& value);
QString snapshot_date(const QDate& value);
QString snapshot_date(const QDateTime& value);

// Six significant digits, no trailing zeros ("105", "102.5", "1.23457e+06", "1e-05").
QString general_number(double value);

// Ticker: the first non-empty of the three ticker keys, trimmed and upper-cased; "UNKNOWN" when
// none is set or the chosen one trims to nothing.
QString payload_ticker(const Json& payload);
// Entry spot: "underlying_price_at_open", else "spot", each through base::safe_float.
std::optional<double> payload_spot(const Json& payload);
// The payload's value under `key`; null when absent. A payload that is neither a mapping nor
// null throws std::invalid_argument.
const Json& payload_value(const Json& payload, const char* key);

}  // namespace trade
