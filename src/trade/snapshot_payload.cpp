/*
 * Builds legs as JSON objects and reads them and the payload back through two kinds of converters.
 * The lenient ones return no value or a placeholder text for what they cannot use, while the
 * strict ones throw std::invalid_argument. Leg reads go through attribute(), which keeps an absent
 * attribute apart from one carried as null, and the leg type tests rest on that difference.
 */
#include "trade/snapshot_payload.h"

#include "base/text_format.h"
#include "base/values.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace trade {

namespace {

// The message joins the caller's label and the value's JSON form, for example: stock qty: cannot
// read "abc". Being noreturn, it lets the strict converters end in a call to it without a return
// value.
[[noreturn]] void fail(const char* what, const Json& value)
{
    throw std::invalid_argument(std::string(what) + ": cannot read " + value.dump());
}

}  // namespace

SnapshotLeg SnapshotLeg::option(const QString& side, const QString& right, const Json& strike, const Json& expiration,
                                const Json& qty, const Json& mid)
{
    SnapshotLeg leg;
    // Each attribute is stored even when its value is null, so a null strike later reads as
    // carried but empty, not as missing.
    leg.attributes = Json{{"leg_type", "OPTION"},
                          {"side", side.toStdString()},
                          {"right", right.toStdString()},
                          {"strike", strike},
                          {"expiration", expiration},
                          {"qty", qty},
                          {"mid", mid}};
    return leg;
}

SnapshotLeg SnapshotLeg::stock(const Json& qty, const Json& mid)
{
    SnapshotLeg leg;
    leg.attributes = Json{{"leg_type", "STOCK"}, {"qty", qty}, {"mid", mid}};
    return leg;
}

// The pointer leads into this leg's own attributes, so it must not be kept past a change to them
// or the end of the leg. The read() overloads return copies instead.
const Json* SnapshotLeg::attribute(const char* name) const
{
    if (!attributes.is_object()) {
        return nullptr;
    }
    const auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &*it;
}

Json SnapshotLeg::read(const char* name, const Json& missing, const Json& empty) const
{
    const Json* value = attribute(name);
    if (value == nullptr) {
        return missing;
    }
    return base::is_empty_value(*value) ? empty : *value;
}

Json SnapshotLeg::read(const char* name, const Json& missing) const
{
    const Json* value = attribute(name);
    return value == nullptr ? missing : *value;
}

bool SnapshotLeg::is_option_leg() const
{
    // The two defaults differ on purpose of the lookup: an absent type becomes "OPTION", an empty
    // one becomes "" and fails the test. Case is ignored but blanks are not, so "option" matches
    // and " option" does not.
    return snapshot_upper(read("leg_type", "OPTION", "")) == QLatin1String("OPTION");
}

bool SnapshotLeg::is_stock_leg() const
{
    return snapshot_upper(read("leg_type", "", "")) == QLatin1String("STOCK");
}

std::optional<std::int64_t> snapshot_int(const Json& value)
{
    const std::optional<double> v = base::safe_float(value);
    if (!v || !std::isfinite(*v)) {
        return std::nullopt;
    }
    const double t = std::trunc(*v);
    // Casting a double outside the 64-bit range is undefined behaviour. The largest std::int64_t
    // is about 9.223e18, so this slightly lower bound refuses a few valid extremes to keep the
    // cast defined.
    if (std::fabs(t) >= 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(t);
}

std::int64_t snapshot_whole(const Json& value, const char* what)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const std::uint64_t u = value.get<std::uint64_t>();
        // JSON holds large positive integers as unsigned; 9223372036854775808 is one above the
        // signed maximum and is refused instead of wrapping to a negative number.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            fail(what, value);
        }
        return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: {
        // Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN survives trunc and
        // is caught by the finite check below.
        const double t = std::trunc(value.get<double>());
        if (!std::isfinite(t) || std::fabs(t) >= 9.2e18) {
            fail(what, value);
        }
        return static_cast<std::int64_t>(t);
    }
    case Json::value_t::string:
        if (const auto v = base::parse_int_text(value.get_ref<const std::string&>())) {
            return *v;
        }
        break;
    default:
        break;
    }
    fail(what, value);
}

double snapshot_real(const Json& value, const char* what)
{
    // Null is refused before json_to_float is asked, so it cannot pass as a number whatever that
    // reader makes of it.
    if (value.is_null()) {
        fail(what, value);
    }
    if (const auto v = base::json_to_float(value)) {
        return *v;
    }
    fail(what, value);
}

QString snapshot_upper(const Json& value)
{
    if (value.is_null()) {
        return {};
    }
    return base::json_to_text(value).toUpper();
}

QString snapshot_money(std::optional<double> value, int digits)
{
    if (!value) {
        return QStringLiteral("—");
    }
    return QStringLiteral("$") + QString::fromStdString(base::format_thousands(*value, digits));
}

QString snapshot_date(const Json& value)
{
    // Text is passed through without checking that it spells a date; blanks alone trim to nothing
    // and give the dash.
    const QString text = base::is_empty_value(value) ? QString() : base::json_to_text(value).trimmed();
    return text.isEmpty() ? QStringLiteral("—") : text;
}

QString snapshot_date(const QDate& value)
{
    return value.isValid() ? value.toString(Qt::ISODate) : QStringLiteral("—");
}

QString snapshot_date(const QDateTime& value)
{
    // Takes the calendar day in the value's own time zone, without converting it first.
    return value.isValid() ? value.date().toString(Qt::ISODate) : QStringLiteral("—");
}

QString general_number(double value)
{
    return QString::fromStdString(base::format_g(value, 6));
}

const Json& payload_value(const Json& payload, const char* key)
{
    // Null counts as a payload without keys, while an array, number or text is an error.
    if (!payload.is_null() && !payload.is_object()) {
        throw std::invalid_argument("snapshot payload is not a mapping");
    }
    return base::json_member(payload, key);
}

QString payload_ticker(const Json& payload)
{
    for (const char* key : {"underlying_symbol", "underlying", "symbol"}) {
        const Json& value = payload_value(payload, key);
        if (base::is_empty_value(value)) {
            continue;
        }
        // A value of blanks stops the search all the same.
        const QString ticker = base::json_to_text(value).trimmed().toUpper();
        return ticker.isEmpty() ? QStringLiteral("UNKNOWN") : ticker;
    }
    return QStringLiteral("UNKNOWN");
}

std::optional<double> payload_spot(const Json& payload)
{
    // The fallback depends on whether a number could be read, not on its size: a price read as 0
    // is returned and "spot" is not consulted.
    if (const auto v = base::safe_float(payload_value(payload, "underlying_price_at_open"))) {
        return v;
    }
    return base::safe_float(payload_value(payload, "spot"));
}

}  // namespace trade
