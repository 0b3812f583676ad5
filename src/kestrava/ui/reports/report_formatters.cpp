/*
 * Turns report numbers and loose JSON values into the texts shown in cells, and into the tone that
 * colours them. The JSON overloads first read a number with base::safe_float and then call the
 * overload for optional numbers, so both forms share one set of rules. format_report_number and
 * format_report_value choose the format from the column's kind.
 */
#include "kestrava/ui/reports/report_formatters.h"

#include <cmath>

#include "base/text_format.h"
#include "base/values.h"
#include "trade/trade_pl.h"

namespace kestrava {
namespace {

// NaN reads as no value, as in the loose reader of report cells.
std::optional<double> readable(std::optional<double> value)
{
    // An empty optional is returned unchanged, and infinities pass through as values.
    return value && std::isnan(*value) ? std::nullopt : value;
}

}  // namespace

QString fmt_report_money(std::optional<double> number)
{
    number = readable(number);
    if (!number) {
        return QStringLiteral("-");
    }
    return QStringLiteral("$") + QString::fromStdString(base::format_thousands(*number, 2));
}

QString fmt_report_pct(std::optional<double> number)
{
    number = readable(number);
    if (!number) {
        return QStringLiteral("-");
    }
    // Nothing is scaled here, so the number must already be a percentage: 62.5 gives "62.5%",
    // while 0.625 would give "0.6%".
    return QString::fromStdString(base::format_fixed(*number, 1)) + QStringLiteral("%");
}

QString fmt_report_int(std::optional<double> number)
{
    number = readable(number);
    if (!number) {
        // A missing count reads as "0" and not "-", in line with the table model, which sorts it
        // as 0.
        return QStringLiteral("0");
    }
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    const double rounded = base::round_half_even(*number);
    // Casting a double outside the range of int64, which ends near 9.22e18, is undefined. Larger
    // and infinite values take the path below, without thousands separators.
    if (std::isfinite(rounded) && std::fabs(rounded) < 9.0e18) {
        return QString::fromStdString(base::format_thousands(static_cast<std::int64_t>(rounded)));
    }
    return QString::fromStdString(base::format_fixed(rounded, 0));
}

QString fmt_report_number(std::optional<double> number)
{
    number = readable(number);
    if (!number) {
        return QStringLiteral("-");
    }
    return QString::fromStdString(base::format_thousands(*number, 2));
}

QString fmt_report_days(std::optional<double> number)
{
    number = readable(number);
    if (!number) {
        return QStringLiteral("-");
    }
    return QString::fromStdString(base::format_fixed(*number, 1)) + QStringLiteral("d");
}

QString fmt_report_money(const Json& value)
{
    return fmt_report_money(base::safe_float(value));
}

QString fmt_report_pct(const Json& value)
{
    return fmt_report_pct(base::safe_float(value));
}

QString fmt_report_int(const Json& value)
{
    return fmt_report_int(base::safe_float(value));
}

QString fmt_report_number(const Json& value)
{
    return fmt_report_number(base::safe_float(value));
}

QString fmt_report_days(const Json& value)
{
    return fmt_report_days(base::safe_float(value));
}

bool is_numeric_kind(ReportValueKind kind)
{
    // A new kind counts as numeric unless it is excluded here, and then needs its own case in
    // format_report_number.
    return kind != ReportValueKind::Text;
}

QString format_report_text(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("-") : trimmed;
}

QString format_report_number(std::optional<double> value, ReportValueKind kind)
{
    switch (kind) {
    case ReportValueKind::Money:
        return fmt_report_money(value);
    case ReportValueKind::Pct:
        return fmt_report_pct(value);
    case ReportValueKind::Int:
        return fmt_report_int(value);
    case ReportValueKind::Days:
        return fmt_report_days(value);
    case ReportValueKind::Number:
        return fmt_report_number(value);
    case ReportValueKind::Text:
        break;
    }
    // This does not loop back: Text is not a numeric kind, so format_report_value goes straight to
    // its text path.
    return format_report_value(base::json_or_null(value), ReportValueKind::Text);
}

QString format_report_value(const Json& value, ReportValueKind kind)
{
    if (is_numeric_kind(kind)) {
        return format_report_number(base::safe_float(value), kind);
    }
    return format_report_text(base::is_empty_value(value) ? QString() : base::json_to_text(value));
}

QString report_tone(std::optional<double> number)
{
    number = readable(number);
    // Keeps tiny remainders of floating-point sums neutral: 0.0000004 has no tone.
    if (!number || std::fabs(*number) < 1e-06) {
        return {};
    }
    return *number > 0.0 ? QStringLiteral("good") : QStringLiteral("bad");
}

QString report_tone(const Json& value)
{
    return report_tone(base::safe_float(value));
}

}  // namespace kestrava
