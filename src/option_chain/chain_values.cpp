/*
 * Reduces loosely typed cells to values the loader can use, answering nothing instead of throwing
 * when a cell does not qualify. The functions share no state and do not call each other.
 */
#include "option_chain/chain_values.h"

#include <cmath>

namespace option_chain {

std::optional<double> finite_or_none(std::optional<double> value)
{
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> truncated_or_none(std::optional<double> value)
{
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    // The range test must stay ahead of the cast, because converting a double that does not fit is
    // undefined behaviour. -3.7 becomes -3, and -2^63 itself still fits.
    const double whole = std::trunc(*value);
    // 2^63 is exact in a double; anything at or beyond it does not fit.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

std::optional<QDate> parse_expiration(std::string_view text)
{
    // Reads at most max_count digits and leaves pos on the first character not taken. In
    // "2025-011-3" the month takes "01", the next character is "1" instead of a dash, and the text
    // is refused.
    auto digits = [&](std::size_t& pos, std::size_t min_count, std::size_t max_count) -> std::optional<int> {
        std::size_t count = 0;
        int value = 0;
        while (pos < text.size() && count < max_count && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++count;
        }
        if (count < min_count) {
            return std::nullopt;
        }
        return value;
    };
    std::size_t pos = 0;
    const auto year = digits(pos, 4, 4);
    if (!year || pos >= text.size() || text[pos] != '-') {
        return std::nullopt;
    }
    ++pos;
    const auto month = digits(pos, 1, 2);
    if (!month || pos >= text.size() || text[pos] != '-') {
        return std::nullopt;
    }
    ++pos;
    const auto day = digits(pos, 1, 2);
    if (!day || pos != text.size()) {
        return std::nullopt;
    }
    const QDate date(*year, *month, *day);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

}  // namespace option_chain
