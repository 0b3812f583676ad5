#pragma once
// Loose-value rules shared by the readers of journal data, snapshots and settings: numbers read
// from text, "empty" values and half-to-even rounding. Modules build their own tolerant
// converters on these; keep each module's own defaults there.
#include "base/json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// Reads a real from text the way a lenient number field does: blanks around it, a sign, digits
// with single underscores between them, a decimal point, an exponent, and the words "inf",
// "infinity" and "nan" in any case. Anything else (thousands separators, currency signs, hex,
// an empty text) gives nothing. Out-of-range values become infinity or zero.
std::optional<double> parse_float_text(std::string_view text);
std::optional<double> parse_float_text(const QString& text);
inline std::optional<double> parse_float_text(const char* text)
{
    return parse_float_text(std::string_view(text));
}

// Reads a whole number from text: blanks around it, a sign, digits with single underscores
// between them; no decimal point. Nothing when it does not fit 64 bits.
std::optional<std::int64_t> parse_int_text(std::string_view text);
std::optional<std::int64_t> parse_int_text(const QString& text);
inline std::optional<std::int64_t> parse_int_text(const char* text)
{
    return parse_int_text(std::string_view(text));
}

// True for the values that count as nothing: null, false, 0, 0.0, "", [] and {}. NaN is not
// empty.
bool is_empty_value(const Json& value);

// A number as a JSON value, null when there is none.
inline Json json_or_null(const std::optional<double>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

// The member `key` of an object; a null value when `object` is no object or has no such member.
const Json& json_member(const Json& object, const char* key);

// A JSON value as a real: numbers as they are, true/false as 1/0, texts through
// parse_float_text; everything else (null, arrays, objects, unreadable text) gives nothing.
std::optional<double> json_to_float(const Json& value);

// The tolerant number reader of prices, P/L figures, gauge inputs and report cells:
// json_to_float with NaN (a number or the text "nan") read as no value; infinities stay.
std::optional<double> safe_float(const Json& value);

// Rounds to `ndigits` decimals (negative: to tens, hundreds, ...) with exact halves going to the
// even neighbour, judged on the exact binary value (2.5 -> 2, 3.5 -> 4, 2.675 at 2 -> 2.67).
// Non-finite values come back unchanged.
double round_half_even(double value, int ndigits = 0);

// The plain text form of a JSON value: texts unchanged (not trimmed), integers as digits, reals
// through float_repr ("5.0", "1e+16", "nan"), true/false/null as "True"/"False"/"None". Arrays
// and objects give their compact sorted JSON text.
QString json_to_text(const Json& value);

}  // namespace base
