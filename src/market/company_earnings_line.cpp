/*
 * Picks the single date worth showing from a list of earnings instants and words single earnings
 * values the same way. One pass over the list keeps the earliest candidate from today on and the
 * latest one inside the recent window, and the choice between them falls only after the loop. The
 * overloads for single values narrow down to the date, which iso_day renders.
 */
#include "market/company_earnings_line.h"

#include "base/iso_datetime.h"
#include "base/values.h"

namespace market {

namespace {

QString iso_day(const QDate& day)
{
    return base::iso_day_text(day);
}

const QString& earnings_unknown()
{
    static const QString text = QStringLiteral("Earnings: n/a");
    return text;
}

}  // namespace

QString select_display_earnings_text(const std::vector<QDateTime>& candidates, const std::optional<QDateTime>& now)
{
    if (candidates.empty()) {
        return earnings_unknown();
    }
    const QDate today = (now ? *now : QDateTime::currentDateTimeUtc()).toUTC().date();
    // On 31 March the cutoff is 1 March, and a candidate on the cutoff day itself still counts.
    const QDate recent_cutoff = today.addDays(-RECENT_EARNINGS_DAYS);

    std::optional<QDateTime> next_dt;
    std::optional<QDateTime> last_dt;
    for (const QDateTime& candidate : candidates) {
        const QDateTime utc = candidate.toUTC();
        const QDate day = utc.date();
        // Whole days are compared, so a call at 12:00 UTC is still "next" at 20:00 UTC that day.
        if (day >= today) {
            if (!next_dt || utc < *next_dt) {
                next_dt = utc;
            }
        } else if (day >= recent_cutoff) {
            if (!last_dt || utc > *last_dt) {
                last_dt = utc;
            }
        }
    }
    if (next_dt) {
        return QStringLiteral("Earnings: ") + iso_day(next_dt->date());
    }
    if (last_dt) {
        return QStringLiteral("Last earnings: ") + iso_day(last_dt->date());
    }
    return earnings_unknown();
}

QString format_earnings_date(const Json& value)
{
    if (value.is_null()) {
        return earnings_unknown();
    }
    return QStringLiteral("Earnings: ") + base::json_to_text(value);
}

QString format_earnings_date(const QDateTime& value)
{
    return value.isValid() ? format_earnings_date(value.date()) : earnings_unknown();
}

QString format_earnings_date(const QDate& value)
{
    return value.isValid() ? QStringLiteral("Earnings: ") + iso_day(value) : earnings_unknown();
}

}  // namespace market
