/*
 * Turns the loosely typed JSON values of an option chain row into cell texts and into the contract
 * handed to a leg. One test of presence, chain_value_present, decides both which cells show empty
 * and which price becomes the entry price, so a change to it moves both.
 */
#include "kestrava/entry/chain_contract.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

#include "base/values.h"
#include "option_chain/chain_values.h"

namespace kestrava {

bool chain_value_present(const Json& value)
{
    if (value.is_null()) {
        return false;
    }
    if (value.is_number()) {
        return value.get<double>() != 0.0;  // NaN compares unequal: present
    }
    if (value.is_string()) {
        return !value.get<std::string>().empty();
    }
    // What remains, such as a boolean, array or object, counts as present even when false or
    // empty.
    return true;
}

QString chain_cell_text(const Json& value)
{
    return chain_value_present(value) ? base::json_to_text(value) : QString();
}

QString chain_column_text(std::string_view key, const Json& value)
{
    if (key == "impliedVolatility") {
        const auto number = base::json_to_float(value);  // NaN stays present and shows "nan"
        if (number && option_chain::is_missing_volatility(number)) {
            return QString();
        }
    }
    // Only reals need this step; counts sent as integers already come out as digits from
    // chain_cell_text.
    if ((key == "volume" || key == "openInterest") && value.is_number_float()) {
        const double v = value.get<double>();
        // Whole and well inside 64 bits: the count's digits.
        if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15) {
            // The bound above keeps the cast within qint64. 3.0 gives "3" and 0.0 an empty cell,
            // while 2.5 fails the whole-number test and falls through to the general text.
            return v == 0.0 ? QString() : QString::number(static_cast<qint64>(v));
        }
    }
    return chain_cell_text(value);
}

Json chain_contract_for_row(const Json& row, const QString& expiration, const QString& right)
{
    const Json& last = base::json_member(row, "lastPrice");
    const Json& ask = base::json_member(row, "ask");
    // A zero price counts as missing: lastPrice 0 with ask 1.25 gives 1.25. The bid is the last
    // resort and is not tested, so a zero bid passes through.
    const Json& entry = chain_value_present(last)  ? last
                        : chain_value_present(ask) ? ask
                                                   : base::json_member(row, "bid");
    return Json{{"expiration", expiration.trimmed().toStdString()},
                {"right", right.trimmed().toLower().toStdString()},
                {"strike", base::json_member(row, "strike")},
                {"entry_price", entry}};
}

bool is_expiration_date_text(const QString& text)
{
    static const QRegularExpression kForm(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    const QString trimmed = text.trimmed();
    // The pattern fixes the shape and QDate the calendar: 2024-02-30 matches the pattern but is no
    // date.
    return kForm.match(trimmed).hasMatch() && QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd")).isValid();
}

}  // namespace kestrava
