#include "kestrava/ui/reports/report_formatters.h"

#include <cmath>

#include "base/text_format.h"
#include "base/values.h"
#include "trade/trade_pl.h"

namespace kestrava {


QString fmt_report_money(const Json& value)
{
    const std::optional<double> number = common::safe_float(value);
    if (!number) {
        return QStringLiteral("-");
    }
    return QStringLiteral("$") + QString::fromStdString(common::format_thousands(*number, 2));
}

QString fmt_report_pct(const Json& value)
{
    const std::optional<double> number = common::safe_float(value);
    if (!number) {
        return QStringLiteral("-");
    }
    return QString::fromStdString(common::format_fixed(*number, 1)) + QStringLiteral("%");
}

QString fmt_report_int(const Json& value)
{
    const std::optional<double> number = common::safe_float(value);
    if (!number) {
        return QStringLiteral("0");
    }
    const double rounded = common::round_half_even(*number);
    if (std::isfinite(rounded) && std::fabs(rounded) < 9.0e18) {
        return QString::fromStdString(common::format_thousands(static_cast<std::int64_t>(rounded)));
    }
    return QString::fromStdString(common::format_fixed(rounded, 0));
}

QString fmt_report_number(const Json& value)
{
    const std::optional<double> number = common::safe_float(value);
    if (!number) {
        return QStringLiteral("-");
    }
    return QString::fromStdString(common::format_thousands(*number, 2));
}

QString fmt_report_days(const Json& value)
{
    const std::optional<double> number = common::safe_float(value);
    if (!number) {
        return QStringLiteral("-");
    }
    return QString::fromStdString(common::format_fixed(*number, 1)) + QStringLiteral("d");
}

QString format_report_value(const Json& value, const QString& kind)
{
    if (kind == QStringLiteral("money")) {
        return fmt_report_money(value);
    }
    if (kind == QStringLiteral("pct")) {
        return fmt_report_pct(value);
    }
    if (kind == QStringLiteral("int")) {
        return fmt_report_int(value);
    }
    if (kind == QStringLiteral("days")) {
        return fmt_report_days(value);
    }
    if (kind == QStringLiteral("number")) {
        return fmt_report_number(value);
    }
    const QString text = common::is_empty_value(value) ? QString() : common::json_to_text(value).trimmed();
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString report_tone(const Json& value)
{
    const std::optional<double> number = common::safe_float(value);
    if (!number || std::fabs(*number) < 1e-06) {
        return {};
    }
    return *number > 0.0 ? QStringLiteral("good") : QStringLiteral("bad");
}

}  // namespace kestrava
