/*
 * Turns loosely typed stored JSON values into the texts, whole numbers, reals and text lists that
 * the table's fields put into records. Each field's read() passes the value found under its key to
 * one of these functions, and the field's rule, fallback or lower bound decides what empty or odd
 * input becomes. Nothing is kept between calls.
 */
#include "trade/record_table.h"

#include "base/text_format.h"

#include <cmath>
#include <limits>

namespace trade::record_table {
namespace {

QString text_of(const Json& value)
{
    return base::json_to_text(value);
}

QString trimmed_text(const Json& value)
{
    return base::is_empty_value(value) ? QString() : text_of(value).trimmed();
}

// The fallback texts are literals: held where they stand.
QString literal_text(QStringView text)
{
    // fromRawData copies no characters, so the fallback's data must outlive every QString that
    // shares it; a temporary buffer would dangle.
    return QString::fromRawData(text.data(), text.size());
}

}  // namespace

QString read_text(const Json& value, TextRule rule, QStringView fallback)
{
    const bool empty = base::is_empty_value(value);
    switch (rule) {
    case TextRule::FreshId:
        return empty ? new_record_id() : text_of(value);
    case TextRule::Stamp:
        return empty ? utc_now_iso() : text_of(value);
    case TextRule::Trimmed:
        return trimmed_text(value);
    case TextRule::Choice: {
        const QString text = empty ? QString() : text_of(value).trimmed().toLower();
        // Tested after trimming, so "  " gives the fallback while " Buy " gives "buy".
        return text.isEmpty() ? literal_text(fallback) : text;
    }
    case TextRule::Label: {
        const QString text = trimmed_text(value);
        return text.isEmpty() ? literal_text(fallback) : text;
    }
    case TextRule::Given:
        return empty ? literal_text(fallback) : text_of(value).trimmed();
    case TextRule::Symbol:
        // Trimmed again because dropping a mark at either end can expose spaces the first trim
        // could not reach.
        return base::without_control_marks(trimmed_text(value)).trimmed().toUpper();
    case TextRule::Upper:
        return trimmed_text(value).toUpper();
    case TextRule::Status:
        return normalize_status(value);
    }
    return QString();
}

std::optional<std::int64_t> journal_as_int(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        // A larger value would turn negative in the cast below.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: {
        const double d = std::trunc(value.get<double>());
        // The bound lies just under 2^63 (about 9.223e18), as casting a double outside the 64-bit
        // range is undefined.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(d);
    }
    case Json::value_t::string:
        return base::parse_int_text(value.get_ref<const std::string&>());
    default:
        return std::nullopt;
    }
}

int read_whole(const Json& value, WholeReader as_int, int fallback, int least)
{
    const std::optional<std::int64_t> v = as_int(value);
    std::int64_t n = (!v || *v == 0) ? fallback : *v;
    // Clamped in 64 bits before narrowing: with fallback 5 and least 1, 0 gives 5, -3 gives 1 and
    // 3000000000 gives 2147483647.
    n = std::max<std::int64_t>(least, n);
    return static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
}

double read_real(const Json& value, bool at_least_zero)
{
    const std::optional<double> v = base::json_to_float(value);
    if (!v || *v == 0.0) {
        return 0.0;
    }
    // Negated rather than written as *v <= 0.0, which is false for NaN and would let it through.
    return at_least_zero && !(*v > 0.0) ? 0.0 : *v;
}

QStringList read_texts(const Json& value, const char* what)
{
    QStringList out;
    Json storage;
    for (const Json& item : record_list_view(value, storage, what)) {
        const QString text = text_of(item).trimmed();
        if (!text.isEmpty()) {
            out.append(text);
        }
    }
    return out;
}

}  // namespace trade::record_table
