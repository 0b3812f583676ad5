#pragma once
// The loader's own coercions of quote-service cells: numbers that are not finite count as
// missing, whole numbers are truncated toward zero, a bid or ask of exactly zero counts as
// missing, and so does a volatility below MIN_QUOTED_VOLATILITY (the service's placeholder).
#include <QDate>

#include <cstdint>
#include <optional>
#include <string_view>

namespace option_chain {

// The value when it is finite, else nothing.
std::optional<double> finite_or_none(std::optional<double> value);

// The finite value truncated toward zero; nothing for NaN, infinity or a value beyond 64 bits.
std::optional<std::int64_t> truncated_or_none(std::optional<double> value);

// "YYYY-MM-DD" with a month and day of one or two digits and nothing around it; nothing for any
// other text or a day that does not exist.
std::optional<QDate> parse_expiration(std::string_view text);

// No value, or exactly zero. NaN is not missing.
inline bool is_missing(std::optional<double> value)
{
    return !value || *value == 0.0;
}

// The quote service sends an implied volatility of 1e-05 for a contract it has none for; greeks
// from it degenerate (a near-the-money call gets delta 1.0, gamma 0, vega 0). No traded option
// has a yearly volatility of a tenth of a percent, so anything from zero up to this is no value.
inline constexpr double MIN_QUOTED_VOLATILITY = 0.001;

// No value, or from 0.0 up to (not including) MIN_QUOTED_VOLATILITY. A negative volatility is
// kept as it is (it then gives no greeks); NaN is not missing.
inline bool is_missing_volatility(std::optional<double> value)
{
    return !value || (*value >= 0.0 && *value < MIN_QUOTED_VOLATILITY);
}

// max(lo, min(hi, x)), where a NaN x gives hi.
inline double clamp_value(double x, double lo, double hi)
{
    const double upper = (x < hi) ? x : hi;
    return (upper > lo) ? upper : lo;
}

}  // namespace option_chain
