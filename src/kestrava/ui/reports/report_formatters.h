#pragma once
// Value formats of the reports window: money, percentages, counts, numbers and days, the plain
// text of other cells, and the gain/loss tone of a value. None of them throws.
#include <optional>

#include <QString>

#include "base/json.h"

namespace kestrava {


QString fmt_report_money(const Json& value);   // "$1,234.50", "$-1,234.50", "-"
QString fmt_report_pct(const Json& value);     // "62.5%", "-"
QString fmt_report_int(const Json& value);     // "1,234" (halves to even), "0" for nothing
QString fmt_report_number(const Json& value);  // "1,234.50", "-"
QString fmt_report_days(const Json& value);    // "12.5d", "-"

// Cell text of `value` for a column kind ("money", "pct", "int", "days", "number"; any other kind
// is plain text, "-" when empty).
QString format_report_value(const Json& value, const QString& kind);

// "good" above zero, "bad" below, "" (neutral) for nothing or a magnitude below 1e-06.
QString report_tone(const Json& value);

}  // namespace kestrava
