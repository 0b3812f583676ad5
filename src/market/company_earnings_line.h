#pragma once
// The company panel's earnings line from a symbol's earnings instants: the next date (today
// counts), else the latest date of the last 30 days as "Last earnings", else "Earnings: n/a".
// Dates are the instants' UTC calendar dates. Stateless; any thread may call it.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace common {

inline constexpr int RECENT_EARNINGS_DAYS = 30;

// `now` none: the current instant. The candidates need not be sorted.
QString select_display_earnings_text(const std::vector<QDateTime>& candidates,
                                     const std::optional<QDateTime>& now = std::nullopt);

}  // namespace common
