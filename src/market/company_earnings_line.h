#pragma once
// The company panel's earnings line from a symbol's earnings instants: the next date (today
// counts), else the latest date of the last 30 days as "Last earnings", else "Earnings: n/a".
// Dates are the instants' UTC calendar dates. Stateless; any thread may call it.
#include <QDate>
#include <QDateTime>
#include <QString>

#include "base/json.h"

#include <optional>
#include <vector>

namespace market {

inline constexpr int RECENT_EARNINGS_DAYS = 30;

// `now` none: the current instant. The candidates need not be sorted.
QString select_display_earnings_text(const std::vector<QDateTime>& candidates,
                                     const std::optional<QDateTime>& now = std::nullopt);

// One earnings value as an earnings line: "Earnings: " and the date of a date-time (in its own
// time zone, not converted to UTC) or of a date, as YYYY-MM-DD; any other value in its text form,
// so a text stands unchanged. No value, or a date that is not valid, gives "Earnings: n/a".
QString format_earnings_date(const Json& value);
QString format_earnings_date(const QDateTime& value);
QString format_earnings_date(const QDate& value);

}  // namespace market
