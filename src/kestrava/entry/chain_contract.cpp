#include "kestrava/entry/chain_contract.h"

#include <QDate>
#include <QRegularExpression>

#include "base/values.h"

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
    return true;
}

QString chain_cell_text(const Json& value)
{
    return chain_value_present(value) ? common::json_to_text(value) : QString();
}

Json chain_contract_for_row(const Json& row, const QString& expiration, const QString& right)
{
    const Json& last = common::json_member(row, "lastPrice");
    const Json& ask = common::json_member(row, "ask");
    const Json& entry = chain_value_present(last) ? last : chain_value_present(ask) ? ask : common::json_member(row, "bid");
    return Json{{"expiration", expiration.trimmed().toStdString()},
                {"right", right.trimmed().toLower().toStdString()},
                {"strike", common::json_member(row, "strike")},
                {"entry_price", entry}};
}

bool is_expiration_date_text(const QString& text)
{
    static const QRegularExpression kForm(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    const QString trimmed = text.trimmed();
    return kForm.match(trimmed).hasMatch() && QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd")).isValid();
}

}  // namespace kestrava
