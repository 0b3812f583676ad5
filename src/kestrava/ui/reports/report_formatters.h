#pragma once
// Value formats of the reports window: money, percentages, counts, numbers and days, the plain
// text of other cells, and the gain/loss tone of a value. None of them throws.
#include <optional>

#include <QString>

#include "base/json.h"

namespace kestrava {

// How a report value is shown.
enum class ReportValueKind { Text, Int, Money, Pct, Days, Number };

QString fmt_report_money(std::optional<double> value);   // "$1,234.50", "$-1,234.50", "-"
QString fmt_report_pct(std::optional<double> value);     // "62.5%", "-"
QString fmt_report_int(std::optional<double> value);     // "1,234" (halves to even), "0" for nothing
QString fmt_report_number(std::optional<double> value);  // "1,234.50", "-"
QString fmt_report_days(std::optional<double> value);    // "12.5d", "-"
// The same for a loose value: a number, or a text that reads as one.
QString fmt_report_money(const Json& value);
QString fmt_report_pct(const Json& value);
QString fmt_report_int(const Json& value);
QString fmt_report_number(const Json& value);
QString fmt_report_days(const Json& value);

// A number shown as `kind` (Text shows it in its shortest form, "-" for zero or nothing).
QString format_report_number(std::optional<double> value, ReportValueKind kind);
// A text cell: trimmed, "-" when empty.
QString format_report_text(const QString& text);
// Cell text of a loose value shown as `kind`.
QString format_report_value(const Json& value, ReportValueKind kind);

// True for the kinds that show a number (right-aligned, sorted by the number).
bool is_numeric_kind(ReportValueKind kind);

// "good" above zero, "bad" below, "" (neutral) for nothing or a magnitude below 1e-06.
QString report_tone(std::optional<double> value);
QString report_tone(const Json& value);

}  // namespace kestrava
