#include "market/company_earnings_line.h"

namespace common {

namespace {

QString iso_day(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

QString select_display_earnings_text(const std::vector<QDateTime>& candidates, const std::optional<QDateTime>& now)
{
    if (candidates.empty()) {
        return QStringLiteral("Earnings: n/a");
    }
    const QDate today = (now ? *now : QDateTime::currentDateTimeUtc()).toUTC().date();
    const QDate recent_cutoff = today.addDays(-RECENT_EARNINGS_DAYS);

    std::optional<QDateTime> next_dt;
    std::optional<QDateTime> last_dt;
    for (const QDateTime& candidate : candidates) {
        const QDateTime utc = candidate.toUTC();
        const QDate day = utc.date();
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
    return QStringLiteral("Earnings: n/a");
}

}  // namespace common
