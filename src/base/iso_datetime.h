#pragma once
// Reading of ISO 8601 dates and date-times as the journal stores them ("2024-03-07",
// "2024-03-07T14:05:09Z", "2024-03-07 14:05:09.5+02:00", "20240307", "2024-W10-4").
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace base {

// A parsed date-time. Without an offset the value is "naive": `local` holds the wall-clock
// fields as written (its time spec is UTC only so that arithmetic ignores daylight saving).
struct IsoDateTime {
    QDate date;
    QTime time;                         // midnight when the text held a date only
    std::optional<int> offset_seconds;  // UTC offset when the text carried one
    bool has_time = false;

    // The instant (offset-aware values) or the wall clock read as UTC (naive values).
    QDateTime to_qdatetime() const;
};

// Calendar date (extended or basic form, or a week date), optionally followed by one
// separator character and a time of day (hours, minutes, seconds, fraction) with an optional
// offset "+hh:mm" / "-hhmm" / "Z". Year-month alone, ordinal dates and fractional hours or
// minutes are rejected. The text must not carry white space around it.
std::optional<IsoDateTime> parse_iso_datetime(QStringView text);

// A one- or two-digit month/day date "YYYY-M-D" (the strptime "%Y-%m-%d" pattern).
std::optional<QDate> parse_ymd_loose(QStringView text);

// The date as QDate::toString("yyyy-MM-dd") writes it ("2026-01-16"; "" for an invalid date),
// without going through the locale's date formatting, which costs a hundred times more: a
// journal read names every expired leg's day several times over.
QString iso_day_text(const QDate& day);

}  // namespace base
