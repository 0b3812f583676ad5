/*
 * Reads single values out of loosely typed chain rows, reporting an unusable number as nothing or
 * as the caller's fallback. row_spread_pct builds on row_mid, so both agree on which mid a row
 * has.
 */
#include "kestrava/scenarios/dual_path_rows.h"

#include "base/values.h"
#include "kestrava/refresh/market_data.h"

#include <algorithm>
#include <cmath>

namespace kestrava::dual_path {

const Json& member(const Json& object, const char* key)
{
    return base::json_member(object, key);
}

std::int64_t safe_int(const Json& value, std::int64_t fallback)
{
    const std::optional<double> number = safe_float(value);
    // The limit sits just under 2^63, about 9.223e18, because casting a double outside the
    // integer's range is undefined. A value of -2.7 becomes -2.
    if (!number || !std::isfinite(*number) || std::fabs(std::trunc(*number)) >= 9.2e18) {
        return fallback;
    }
    return static_cast<std::int64_t>(std::trunc(*number));
}

QString option_right(const Json& row)
{
    const Json* value = &member(row, "right");
    if (base::is_empty_value(*value)) {
        value = &member(row, "type");
    }
    const QString text = base::is_empty_value(*value) ? QString() : base::json_to_text(*value).trimmed().toUpper();
    if (text == QLatin1String("C") || text == QLatin1String("CALL")) {
        return QStringLiteral("CALL");
    }
    if (text == QLatin1String("P") || text == QLatin1String("PUT")) {
        return QStringLiteral("PUT");
    }
    return text;
}

std::optional<double> row_mid(const Json& row)
{
    const std::optional<double> mid = safe_float(member(row, "mid"));
    // A zero or negative mid counts as not quoted and falls through to bid and ask.
    if (mid && *mid > 0.0) {
        return mid;
    }
    const std::optional<double> bid = safe_float(member(row, "bid"));
    const std::optional<double> ask = safe_float(member(row, "ask"));
    if (!bid || !ask) {
        return std::nullopt;
    }
    return std::max(0.0, (*bid + *ask) / 2.0);
}

std::optional<double> row_spread_pct(const Json& row)
{
    const std::optional<double> bid = safe_float(member(row, "bid"));
    const std::optional<double> ask = safe_float(member(row, "ask"));
    const std::optional<double> mid = row_mid(row);
    // row_mid can return 0, for instance with bid and ask both 0, which would divide by zero
    // below.
    if (!bid || !ask || !mid || *mid <= 0.0) {
        return std::nullopt;
    }
    // Bid 1.90, ask 2.10 and mid 2.00 give 10 percent.
    return (*ask - *bid) / *mid * 100.0;
}

}  // namespace kestrava::dual_path
