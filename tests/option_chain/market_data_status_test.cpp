/*
 * Checks how a moment in time is turned into the market status shown to the user: a session name,
 * a data quality, a level and a sentence of detail. Most tests build a New York clock time and
 * compare the status computed from it, on regular, shortened, weekend and holiday dates. Others
 * start from UTC instants, to show that the session clock and the nightly feed gap follow local
 * time when daylight saving changes. The feed gap is a separate step: one function tells whether
 * an instant lies in the window, another rewrites a computed status.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "option_chain/market_data_status.h"

using namespace option_chain;

namespace {

// Takes New York wall-clock time, so the numbers in a test read like the session hours; the UTC
// offset follows from the date.
QDateTime ny(int y, int m, int d, int hh, int mm, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), QTimeZone("America/New_York"));
}

QDateTime utc(int y, int m, int d, int hh, int mm, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), QTimeZone::utc());
}

}  // namespace

TEST(SessionStatus, RegularBusinessDayWindows)
{
    struct Case {
        int hh, mm, ss;
        const char* session;
        const char* quality;
        const char* level;
    };
    // The rows sit on both sides of each boundary, because a window includes its first second and
    // excludes its end. 9:29:59 is still pre-market and 9:30:00 is open. The quality changes once
    // more inside the open session, 45 minutes in: 9:30 plus 0:45 is 10:15.
    const Case cases[] = {
        {3, 59, 59, "Market Closed", "Good (Last Close)", "ok"},
        {4, 0, 0, "Pre-Market", "OK", "warn"},
        {9, 29, 59, "Pre-Market", "OK", "warn"},
        {9, 30, 0, "Market Open", "Populating", "warn"},
        {10, 14, 59, "Market Open", "Populating", "warn"},
        {10, 15, 0, "Market Open", "Very Good", "good"},
        {15, 59, 59, "Market Open", "Very Good", "good"},
        {16, 0, 0, "After Hours", "OK", "warn"},
        {19, 59, 59, "After Hours", "OK", "warn"},
        {20, 0, 0, "Market Closed", "Good (Last Close)", "ok"},
    };
    for (const Case& c : cases) {
        // Wednesday 2026-03-11
        const auto s = compute_session_status(ny(2026, 3, 11, c.hh, c.mm, c.ss));
        EXPECT_EQ(s.session, c.session) << c.hh << ":" << c.mm;
        EXPECT_EQ(s.quality, c.quality) << c.hh << ":" << c.mm;
        EXPECT_EQ(s.level, c.level) << c.hh << ":" << c.mm;
    }
    // Before 4:00am the next pre-market is on the same date; from 8:00pm it is on the next
    // business day.
    EXPECT_EQ(compute_session_status(ny(2026, 3, 11, 3, 59, 59)).detail,
              "Overnight closed window. Next pre-market: 2026-03-11 4:00am ET.");
    EXPECT_EQ(compute_session_status(ny(2026, 3, 11, 20, 0)).detail,
              "Overnight closed window. Next pre-market: 2026-03-12 4:00am ET.");
    // The expected text holds en dashes, so the literal is decoded explicitly as UTF-8.
    EXPECT_EQ(
        compute_session_status(ny(2026, 3, 11, 9, 30)).detail,
        QString::fromUtf8("First 45 minutes after open (9:30am\u201310:15am ET): key fields can still be populating "
                          "(Greeks, volume, liquidity, bid/ask)."));
    EXPECT_EQ(compute_session_status(ny(2026, 3, 11, 12, 0)).detail,
              QString::fromUtf8("Regular US market session (9:30am\u20134:00pm ET)."));
    EXPECT_EQ(
        compute_session_status(ny(2026, 3, 11, 5, 0)).detail,
        QString::fromUtf8("Pre-market session (4:00am\u20139:30am ET). Liquidity can be thinner and quotes can lag."));
    EXPECT_EQ(
        compute_session_status(ny(2026, 3, 11, 17, 0)).detail,
        QString::fromUtf8("After-hours session (4:00pm\u20138:00pm ET). Liquidity can be thinner and quotes can lag."));
    // Friday evening names Monday.
    EXPECT_EQ(compute_session_status(ny(2026, 3, 13, 21, 0)).detail,
              "Overnight closed window. Next pre-market: 2026-03-16 4:00am ET.");
}

TEST(SessionStatus, EarlyCloseDay)
{
    // The day after Thanksgiving 2026.
    const auto populating = compute_session_status(ny(2026, 11, 27, 9, 45));
    // 9:45 lies in the first 45 minutes, so the shortened day keeps the populating quality. The
    // session name gains a suffix and the usual detail gets one more sentence at its end.
    EXPECT_EQ(populating.session, "Market Open (Early Close Day)");
    EXPECT_EQ(populating.quality, "Populating");
    EXPECT_TRUE(populating.detail.endsWith(" Early close today (Day After Thanksgiving)."));
    const auto open = compute_session_status(ny(2026, 11, 27, 12, 59, 59));
    EXPECT_EQ(open.session, "Market Open (Early Close Day)");
    EXPECT_EQ(open.quality, "Very Good");
    EXPECT_EQ(open.detail, QString::fromUtf8("Regular US market session with early close today (Day After "
                                             "Thanksgiving): 9:30am\u20131:00pm ET."));
    // The close moves from 4:00pm to 1:00pm but after-hours still ends at 8:00pm, so that window
    // lasts seven hours instead of four.
    const auto after = compute_session_status(ny(2026, 11, 27, 13, 0));
    EXPECT_EQ(after.session, "After Hours (Early Close Day)");
    EXPECT_EQ(after.level, "warn");
    EXPECT_EQ(after.detail, QString::fromUtf8("After-hours following early close (Day After Thanksgiving) "
                                              "(1:00pm\u20138:00pm ET). Liquidity can be thinner and quotes can lag."));
    // After 8:00pm the early-close suffix is gone.
    EXPECT_EQ(compute_session_status(ny(2026, 11, 27, 20, 0)).session, "Market Closed");
}

TEST(SessionStatus, WeekendsAndHolidays)
{
    // Saturday before Presidents' Day 2026 names Tuesday.
    const auto weekend = compute_session_status(ny(2026, 2, 14, 11, 0));
    EXPECT_EQ(weekend.session, "Weekend (Market Closed)");
    EXPECT_EQ(weekend.quality, "Good (Last Close)");
    EXPECT_EQ(weekend.level, "ok");
    // Monday the 16th is a holiday, so the search goes on to Tuesday. Weekend and holiday texts
    // name the 9:30am open, while the overnight text names the 4:00am pre-market.
    EXPECT_EQ(weekend.detail, "US market closed for weekend. Next regular open: 2026-02-17 9:30am ET.");
    // These hours fall in the overnight, pre-market, regular, after-hours and late closed windows
    // of a business day. The same answer for the five shows that the holiday outranks the clock.
    for (int hour : {3, 6, 12, 18, 22}) {
        const auto holiday = compute_session_status(ny(2026, 2, 16, hour, 0));
        EXPECT_EQ(holiday.session, "Holiday (Market Closed)");
        EXPECT_EQ(holiday.detail, "US market holiday: Presidents' Day. Next regular open: 2026-02-17 9:30am ET.");
    }
    // A one-off closure is a holiday too.
    EXPECT_EQ(compute_session_status(ny(2025, 1, 9, 11, 0)).session, "Holiday (Market Closed)");
}

TEST(SessionStatus, SessionClockFollowsNewYorkAcrossDaylightSaving)
{
    // 09:30 New York is 14:30 UTC in winter and 13:30 UTC in summer.
    EXPECT_EQ(compute_session_status(to_zone(utc(2026, 3, 6, 14, 30), SESSION_TIME_ZONE)).quality, "Populating");
    // Daylight saving starts on 8 March 2026. 13:30 UTC is therefore 8:30am in New York on the 6th
    // but 9:30am on the 9th, and a fixed offset would get one of them wrong.
    EXPECT_EQ(compute_session_status(to_zone(utc(2026, 3, 6, 13, 30), SESSION_TIME_ZONE)).session, "Pre-Market");
    EXPECT_EQ(compute_session_status(to_zone(utc(2026, 3, 9, 13, 30), SESSION_TIME_ZONE)).quality, "Populating");
    EXPECT_EQ(compute_session_status(to_zone(utc(2026, 11, 2, 14, 29, 59), SESSION_TIME_ZONE)).session, "Pre-Market");
    EXPECT_EQ(compute_session_status(to_zone(utc(2026, 11, 2, 14, 30), SESSION_TIME_ZONE)).session, "Market Open");
    // An unknown zone leaves the time in UTC.
    EXPECT_EQ(to_zone(utc(2026, 3, 9, 13, 30), "Not/AZone"), utc(2026, 3, 9, 13, 30));
}

TEST(FeedGap, ChicagoWindowAcrossDaylightSaving)
{
    struct Case {
        QDateTime when;
        bool inside;
    };
    // The window runs from 11:30pm to 2:00am in Chicago and so crosses midnight. In winter 05:30
    // UTC is 11:30pm CST on the evening before, and 08:00 UTC is 2:00am, the first moment outside.
    // The instants are given in UTC because a local time can occur twice or not at all when the
    // clocks change.
    const Case cases[] = {
        // Winter, CST = UTC-6
        {utc(2026, 1, 15, 5, 29, 59), false},
        {utc(2026, 1, 15, 5, 30), true},
        {utc(2026, 1, 15, 7, 59, 59), true},
        {utc(2026, 1, 15, 8, 0), false},
        // Summer, CDT = UTC-5
        {utc(2026, 7, 15, 4, 29, 59), false},
        {utc(2026, 7, 15, 4, 30), true},
        {utc(2026, 7, 15, 6, 59, 59), true},
        {utc(2026, 7, 15, 7, 0), false},
        // Spring forward night: 01:59:59 CST, then 03:00 CDT
        {utc(2026, 3, 8, 7, 59, 59), true},
        {utc(2026, 3, 8, 8, 0), false},
        // Fall back night: 01:59:59 CDT, then 01:00 CST again until 02:00 CST
        {utc(2026, 11, 1, 6, 59, 59), true},
        {utc(2026, 11, 1, 7, 30), true},
        {utc(2026, 11, 1, 8, 0), false},
        // Saturday night counts the same
        {utc(2026, 3, 15, 5, 0), true},
    };
    // On the fall back night the hour from 1:00am repeats, so 07:30 UTC is 1:30am for the second
    // time and still inside. The window then lasts from 04:30 to 08:00 UTC, three and a half hours
    // instead of two and a half.
    for (const Case& c : cases) {
        EXPECT_EQ(in_fixed_poor_feed_window(c.when), c.inside) << c.when.toString(Qt::ISODate).toStdString();
    }
    // The session name is carried over from the given status, while quality, level and detail are
    // replaced. No time is passed in, so the caller tests the window first.
    const auto gap = feed_gap_status(compute_session_status(ny(2026, 3, 11, 1, 0)));
    EXPECT_EQ(gap.session, "Market Closed");
    EXPECT_EQ(gap.quality, "Poor");
    EXPECT_EQ(gap.level, "bad");
    EXPECT_EQ(gap.detail, "Fixed feed-gap window (11:30pm-2:00am CT; 12:30am-3:00am ET): some chains and key fields "
                          "(Greeks/liquidity/bid-ask) can be missing or stale.");
}

TEST(SessionStatus, RecordsCompareByAllFourFields)
{
    const MarketDataStatus a{"Market Open", "Very Good", "good", "x"};
    MarketDataStatus b = a;
    EXPECT_EQ(a, b);
    // A change in the detail text alone is enough to make two statuses unequal.
    b.detail = "y";
    EXPECT_NE(a, b);
}
