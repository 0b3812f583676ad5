/*
 * Turns a clock reading into a verdict on the session and its quotes. compute_session_status tests
 * the day first (weekend, then holiday) and the time of day afterwards, and the first match
 * returns. It converts no zones, so its argument must already be in New York time, which to_zone
 * can provide. The feed gap is separate: it is judged from the UTC instant, and the caller
 * combines the two by passing the session's status to feed_gap_status.
 */
#include "option_chain/market_data_status.h"

#include <QTime>
#include <QTimeZone>

#include "base/iso_datetime.h"
#include "option_chain/market_calendar.h"

namespace option_chain {

namespace {

QString iso_day(const QDate& date)
{
    return base::iso_day_text(date);
}

}  // namespace

QDateTime to_zone(const QDateTime& now_utc, const QByteArray& tz_name)
{
    const QTimeZone zone(tz_name);
    if (!zone.isValid()) {
        return now_utc;
    }
    return now_utc.toTimeZone(zone);
}

// The results are filled by position as session, quality, level and detail. All four are strings,
// so reordering the fields of MarketDataStatus would still compile and mix them up.
MarketDataStatus compute_session_status(const QDateTime& now_et)
{
    const QDate local_date = now_et.date();
    const int wd = weekday_of(local_date);
    // 5 is Saturday in weekday_of's numbering. A holiday that falls on a weekend is reported as a
    // weekend, but the next open still skips its observed day: from Sunday, July 4, 2021 it is
    // Tuesday, July 6.
    if (wd >= 5) {
        const QDate next_open = next_business_day(local_date);
        return {
            QStringLiteral("Weekend (Market Closed)"), QStringLiteral("Good (Last Close)"), QStringLiteral("ok"),
            QStringLiteral("US market closed for weekend. Next regular open: %1 9:30am ET.").arg(iso_day(next_open))};
    }
    if (const auto holiday = holiday_name(local_date)) {
        const QDate next_open = next_business_day(local_date);
        // Passing both values to one arg call fills the places in a single pass, so a percent sign
        // in the holiday name could not be taken for a placeholder.
        return {QStringLiteral("Holiday (Market Closed)"), QStringLiteral("Good (Last Close)"), QStringLiteral("ok"),
                QStringLiteral("US market holiday: %1. Next regular open: %2 9:30am ET.")
                    .arg(*holiday, iso_day(next_open))};
    }
    const auto early_close = early_close_name(local_date);
    const bool half_day = early_close && !early_close->isEmpty();
    const QString early = early_close.value_or(QString());

    const QTime t = now_et.time();
    const QTime pre_start(4, 0);
    const QTime open_start(9, 30);
    const QTime populate_until(10, 15);
    // A half day moves the close to 1:00pm and with it the start of after-hours, which still ends
    // at 8:00pm. At 2:00pm on such a day the result is after-hours.
    const QTime close_time = half_day ? QTime(13, 0) : QTime(16, 0);
    const QTime after_end(20, 0);

    // The bands include their start and exclude their end, so they meet without gap or overlap:
    // 9:30 is open, 10:15 is no longer populating, and the closing time itself is after-hours.
    if (t >= open_start && t < close_time) {
        if (t < populate_until) {
            const QString first = QStringLiteral(
                "First 45 minutes after open (9:30am\u201310:15am ET): key fields can still be populating "
                "(Greeks, volume, liquidity, bid/ask).");
            if (half_day) {
                return {QStringLiteral("Market Open (Early Close Day)"), QStringLiteral("Populating"),
                        QStringLiteral("warn"), first + QStringLiteral(" Early close today (%1).").arg(early)};
            }
            return {QStringLiteral("Market Open"), QStringLiteral("Populating"), QStringLiteral("warn"), first};
        }
        if (half_day) {
            return {QStringLiteral("Market Open (Early Close Day)"), QStringLiteral("Very Good"),
                    QStringLiteral("good"),
                    QStringLiteral("Regular US market session with early close today (%1): 9:30am\u20131:00pm ET.")
                        .arg(early)};
        }
        return {QStringLiteral("Market Open"), QStringLiteral("Very Good"), QStringLiteral("good"),
                QStringLiteral("Regular US market session (9:30am\u20134:00pm ET).")};
    }
    if (t >= pre_start && t < open_start) {
        return {
            QStringLiteral("Pre-Market"), QStringLiteral("OK"), QStringLiteral("warn"),
            QStringLiteral("Pre-market session (4:00am\u20139:30am ET). Liquidity can be thinner and quotes can lag.")};
    }
    if (t >= close_time && t < after_end) {
        if (half_day) {
            return {QStringLiteral("After Hours (Early Close Day)"), QStringLiteral("OK"), QStringLiteral("warn"),
                    QStringLiteral("After-hours following early close (%1) (1:00pm\u20138:00pm ET). Liquidity can be "
                                   "thinner and quotes can lag.")
                        .arg(early)};
        }
        return {QStringLiteral("After Hours"), QStringLiteral("OK"), QStringLiteral("warn"),
                QStringLiteral(
                    "After-hours session (4:00pm\u20138:00pm ET). Liquidity can be thinner and quotes can lag.")};
    }
    // Only times before 4:00am or from 8:00pm on get here, and weekends and holidays have already
    // returned. At 2:00am on a Tuesday the next pre-market is that same day; at 9:00pm on a Friday
    // it is the next business day, usually Monday.
    const QDate next_open = (t < pre_start) ? local_date : next_business_day(local_date);
    return {QStringLiteral("Market Closed"), QStringLiteral("Good (Last Close)"), QStringLiteral("ok"),
            QStringLiteral("Overnight closed window. Next pre-market: %1 4:00am ET.").arg(iso_day(next_open))};
}

bool in_fixed_poor_feed_window(const QDateTime& now_utc)
{
    const QTime t = to_zone(now_utc, FEED_GAP_TIME_ZONE).time();
    // The window crosses midnight, so its two ends are joined with "or": 23:45 passes the first
    // test, 01:30 the second, and 02:00 neither. Reading the Chicago clock keeps these bounds
    // fixed through daylight-saving changes.
    return t >= QTime(23, 30) || t < QTime(2, 0);
}

MarketDataStatus feed_gap_status(const MarketDataStatus& status)
{
    return {status.session, QStringLiteral("Poor"), QStringLiteral("bad"),
            QStringLiteral("Fixed feed-gap window (11:30pm-2:00am CT; 12:30am-3:00am ET): some chains and key fields "
                           "(Greeks/liquidity/bid-ask) can be missing or stale.")};
}

}  // namespace option_chain
