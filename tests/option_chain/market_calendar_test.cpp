/*
 * Pins the trading calendar to dates written out by hand, so that a changed holiday rule shows up
 * as a wrong date. The widest check walks the days from 2019 to 2030, collects the weekdays
 * reported as closed or shortened and compares them with two fixed lists. Narrower ones cover
 * names, the step to the next business day, the date arithmetic beneath the holidays and the
 * sharing of year tables. Weekdays are numbered from Monday as 0 to Sunday as 6.
 */
#include <gtest/gtest.h>

#include <set>

#include "option_chain/market_calendar.h"

using namespace option_chain;

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

}  // namespace

// The exchange's published full closures and 1:00 pm early closes, 2019–2030 (weekdays only).
TEST(MarketCalendar, MatchesTheExchangeCalendar2019To2030)
{
    // Holidays stand on the weekday they are observed. 4 July 2020 was a Saturday, so the entry is
    // Friday 3 July; 4 July 2021 was a Sunday, so it is Monday 5 July. Weekend dates must stay
    // out, because the loop below does not collect them.
    const std::set<QDate> closed = {
        // 2019
        d(2019, 1, 1),
        d(2019, 1, 21),
        d(2019, 2, 18),
        d(2019, 4, 19),
        d(2019, 5, 27),
        d(2019, 7, 4),
        d(2019, 9, 2),
        d(2019, 11, 28),
        d(2019, 12, 25),
        // 2020
        d(2020, 1, 1),
        d(2020, 1, 20),
        d(2020, 2, 17),
        d(2020, 4, 10),
        d(2020, 5, 25),
        d(2020, 7, 3),
        d(2020, 9, 7),
        d(2020, 11, 26),
        d(2020, 12, 25),
        // 2021: Juneteenth not yet observed
        d(2021, 1, 1),
        d(2021, 1, 18),
        d(2021, 2, 15),
        d(2021, 4, 2),
        d(2021, 5, 31),
        d(2021, 7, 5),
        d(2021, 9, 6),
        d(2021, 11, 25),
        d(2021, 12, 24),
        // 2022: New Year's Day on a Saturday is not made up
        d(2022, 1, 17),
        d(2022, 2, 21),
        d(2022, 4, 15),
        d(2022, 5, 30),
        d(2022, 6, 20),
        d(2022, 7, 4),
        d(2022, 9, 5),
        d(2022, 11, 24),
        d(2022, 12, 26),
        // 2023
        d(2023, 1, 2),
        d(2023, 1, 16),
        d(2023, 2, 20),
        d(2023, 4, 7),
        d(2023, 5, 29),
        d(2023, 6, 19),
        d(2023, 7, 4),
        d(2023, 9, 4),
        d(2023, 11, 23),
        d(2023, 12, 25),
        // 2024
        d(2024, 1, 1),
        d(2024, 1, 15),
        d(2024, 2, 19),
        d(2024, 3, 29),
        d(2024, 5, 27),
        d(2024, 6, 19),
        d(2024, 7, 4),
        d(2024, 9, 2),
        d(2024, 11, 28),
        d(2024, 12, 25),
        // 2025, with the national day of mourning on 9 January
        d(2025, 1, 1),
        d(2025, 1, 9),
        d(2025, 1, 20),
        d(2025, 2, 17),
        d(2025, 4, 18),
        d(2025, 5, 26),
        d(2025, 6, 19),
        d(2025, 7, 4),
        d(2025, 9, 1),
        d(2025, 11, 27),
        d(2025, 12, 25),
        // 2026
        d(2026, 1, 1),
        d(2026, 1, 19),
        d(2026, 2, 16),
        d(2026, 4, 3),
        d(2026, 5, 25),
        d(2026, 6, 19),
        d(2026, 7, 3),
        d(2026, 9, 7),
        d(2026, 11, 26),
        d(2026, 12, 25),
        // 2027
        d(2027, 1, 1),
        d(2027, 1, 18),
        d(2027, 2, 15),
        d(2027, 3, 26),
        d(2027, 5, 31),
        d(2027, 6, 18),
        d(2027, 7, 5),
        d(2027, 9, 6),
        d(2027, 11, 25),
        d(2027, 12, 24),
        // 2028: New Year's Day on a Saturday again
        d(2028, 1, 17),
        d(2028, 2, 21),
        d(2028, 4, 14),
        d(2028, 5, 29),
        d(2028, 6, 19),
        d(2028, 7, 4),
        d(2028, 9, 4),
        d(2028, 11, 23),
        d(2028, 12, 25),
        // 2029
        d(2029, 1, 1),
        d(2029, 1, 15),
        d(2029, 2, 19),
        d(2029, 3, 30),
        d(2029, 5, 28),
        d(2029, 6, 19),
        d(2029, 7, 4),
        d(2029, 9, 3),
        d(2029, 11, 22),
        d(2029, 12, 25),
        // 2030
        d(2030, 1, 1),
        d(2030, 1, 21),
        d(2030, 2, 18),
        d(2030, 4, 19),
        d(2030, 5, 27),
        d(2030, 6, 19),
        d(2030, 7, 4),
        d(2030, 9, 2),
        d(2030, 11, 28),
        d(2030, 12, 25),
    };
    // A day belongs here or in the closed list, not in both. Christmas Eve 2021 is absent because
    // it was the observed Christmas closure, and 3 July 2026 because it is the observed
    // Independence Day.
    const std::set<QDate> early = {
        d(2019, 7, 3),   d(2019, 11, 29), d(2019, 12, 24), d(2020, 11, 27), d(2020, 12, 24), d(2021, 11, 26),
        d(2022, 11, 25), d(2023, 7, 3),   d(2023, 11, 24), d(2024, 7, 3),   d(2024, 11, 29), d(2024, 12, 24),
        d(2025, 7, 3),   d(2025, 11, 28), d(2025, 12, 24), d(2026, 11, 27), d(2026, 12, 24), d(2027, 11, 26),
        d(2028, 7, 3),   d(2028, 11, 24), d(2029, 7, 3),   d(2029, 11, 23), d(2029, 12, 24), d(2030, 7, 3),
        d(2030, 11, 29), d(2030, 12, 24),
    };
    std::set<QDate> got_closed;
    std::set<QDate> got_early;
    for (QDate day = d(2019, 1, 1); day <= d(2030, 12, 31); day = day.addDays(1)) {
        if (weekday_of(day) >= 5) {
            EXPECT_FALSE(is_market_business_day(day)) << day.toString(Qt::ISODate).toStdString();
            continue;
        }
        // A closed weekday has to carry a name too, so a closure added without one fails here even
        // if its date is listed.
        if (!is_market_business_day(day)) {
            got_closed.insert(day);
            EXPECT_TRUE(holiday_name(day));
        }
        if (early_close_name(day)) {
            got_early.insert(day);
            EXPECT_TRUE(is_market_business_day(day));
        }
    }
    // Sets iterate in ascending order, so equal sets give equal strings, and a mismatch prints
    // readable dates.
    auto text = [](const std::set<QDate>& days) {
        std::string out;
        for (const QDate& day : days) {
            out += day.toString(Qt::ISODate).toStdString() + " ";
        }
        return out;
    };
    EXPECT_EQ(text(got_closed), text(closed));
    EXPECT_EQ(text(got_early), text(early));
}

TEST(MarketCalendar, NamesOf2026And2027)
{
    // Names belong to the observed date: 19 June 2027 is a Saturday, so Juneteenth is looked up on
    // Friday the 18th. The last three rows are one-off closures that answer through the same
    // lookup.
    const std::pair<QDate, const char*> holidays[] = {
        {d(2026, 1, 1), "New Year's Day"},
        {d(2026, 1, 19), "Martin Luther King Jr. Day"},
        {d(2026, 2, 16), "Presidents' Day"},
        {d(2026, 4, 3), "Good Friday"},
        {d(2026, 5, 25), "Memorial Day"},
        {d(2026, 6, 19), "Juneteenth National Independence Day"},
        {d(2026, 7, 3), "Independence Day"},
        {d(2026, 9, 7), "Labor Day"},
        {d(2026, 11, 26), "Thanksgiving Day"},
        {d(2026, 12, 25), "Christmas Day"},
        {d(2027, 6, 18), "Juneteenth National Independence Day"},
        {d(2027, 7, 5), "Independence Day"},
        {d(2027, 12, 24), "Christmas Day"},
        {d(2025, 1, 9), "National Day of Mourning for President Carter"},
        {d(2012, 10, 29), "Hurricane Sandy"},
        {d(2001, 9, 14), "September 11 Attacks"},
    };
    for (const auto& [day, name] : holidays) {
        EXPECT_EQ(holiday_name(day).value_or("-"), QString::fromUtf8(name)) << day.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(early_close_name(d(2026, 11, 27)).value_or("-"), "Day After Thanksgiving");
    EXPECT_EQ(early_close_name(d(2026, 12, 24)).value_or("-"), "Christmas Eve");
    EXPECT_EQ(early_close_name(d(2025, 7, 3)).value_or("-"), "Pre-Independence Day");
    // July 4 on a Sunday: Friday July 2 is a full session.
    EXPECT_FALSE(early_close_name(d(2027, 7, 2)));
    EXPECT_FALSE(early_close_name(d(2021, 7, 2)));
    // December 24 as the observed Christmas Day is no half day.
    EXPECT_FALSE(early_close_name(d(2027, 12, 24)));
    // Juneteenth before 2022 was a trading day.
    EXPECT_FALSE(holiday_name(d(2021, 6, 18)));
    // Both dates would be closed under today's rule: 19 June 2020 was a Friday, and 18 June 2021
    // was the Friday before a Saturday Juneteenth.
    EXPECT_FALSE(holiday_name(d(2020, 6, 19)));
    EXPECT_EQ(nyse_holidays(2021)->size(), 9u);
    EXPECT_EQ(nyse_holidays(2026)->size(), 10u);
}

TEST(MarketCalendar, FridayBeforeSaturdayNewYearIsOpen)
{
    // 1 January 2028 is a Saturday, so its observed day falls in the previous year. The 2028 table
    // still lists that Friday first, but the lookups below treat it as an ordinary session. Code
    // that reads a year table directly must not take such an entry as a closure.
    const auto table_2028 = nyse_holidays(2028);
    ASSERT_FALSE(table_2028->empty());
    EXPECT_EQ(table_2028->front().first, d(2027, 12, 31));
    EXPECT_FALSE(holiday_name(d(2027, 12, 31)));
    EXPECT_TRUE(is_market_business_day(d(2027, 12, 31)));
    EXPECT_EQ(next_business_day(d(2027, 12, 30)), d(2027, 12, 31));
    EXPECT_TRUE(is_market_business_day(d(2021, 12, 31)));
}

TEST(MarketCalendar, NextBusinessDay)
{
    // The result is later than the start date even when that is a business day itself. From Friday
    // 26 October 2012 the search passes the weekend and two closed days to reach Wednesday the
    // 31st.
    const std::pair<QDate, QDate> cases[] = {
        {d(2026, 4, 2), d(2026, 4, 6)},      // Good Friday and a weekend
        {d(2026, 11, 25), d(2026, 11, 27)},  // Thanksgiving; the half day counts
        {d(2026, 12, 31), d(2027, 1, 4)},    // New Year's Day of the next year
        {d(2027, 12, 23), d(2027, 12, 27)},
        {d(2026, 1, 16), d(2026, 1, 20)},  // Friday before Martin Luther King Jr. Day
        {d(2026, 3, 6), d(2026, 3, 9)},
        {d(2001, 9, 10), d(2001, 9, 17)},  // the week the exchange stayed shut
        {d(2012, 10, 26), d(2012, 10, 31)},
    };
    for (const auto& [from, expected] : cases) {
        EXPECT_EQ(next_business_day(from), expected) << from.toString(Qt::ISODate).toStdString();
    }
}

TEST(MarketCalendar, EasterAndWeekdayRules)
{
    // Good Friday is two days before Easter: 5 April 2026 gives the closure on 3 April. The 2038
    // and 2285 dates are the latest and the earliest on which Easter can fall.
    EXPECT_EQ(easter_sunday(2024), d(2024, 3, 31));
    EXPECT_EQ(easter_sunday(2025), d(2025, 4, 20));
    EXPECT_EQ(easter_sunday(2026), d(2026, 4, 5));
    EXPECT_EQ(easter_sunday(2038), d(2038, 4, 25));
    EXPECT_EQ(easter_sunday(2285), d(2285, 3, 22));
    EXPECT_EQ(last_weekday_of_month(2026, 12, 4), d(2026, 12, 25));
    // The weekday comes before the ordinal: 3 is Thursday and 4 asks for the fourth one, out of 5,
    // 12, 19 and 26 November. Swapped, the two numbers would ask for the third Friday, the 20th.
    EXPECT_EQ(nth_weekday_of_month(2026, 11, 3, 4), d(2026, 11, 26));
    // Saturday moves back to Friday, Sunday moves on to Monday, and a weekday stays put.
    EXPECT_EQ(observed_day(d(2026, 7, 4)), d(2026, 7, 3));
    EXPECT_EQ(observed_day(d(2027, 7, 4)), d(2027, 7, 5));
    EXPECT_EQ(observed_day(d(2025, 7, 4)), d(2025, 7, 4));
}

TEST(MarketCalendar, YearTablesAreSharedAndBoundedToSixtyFourYears)
{
    // Holding this pointer keeps the first table alive after the cache drops it, so its address
    // cannot be reused and the later inequality check is reliable.
    const auto first = nyse_holidays(1900);
    EXPECT_EQ(nyse_holidays(1900).get(), first.get());
    for (int year = 1901; year <= 1964; ++year) {
        nyse_holidays(year);  // 64 more years push 1900 out
    }
    // 1900 and the 64 years of the loop make 65, one over the bound, so this call has to build a
    // new table.
    EXPECT_NE(nyse_holidays(1900).get(), first.get());
    const auto held = nyse_holidays(1964);
    EXPECT_EQ(nyse_holidays(1964).get(), held.get());
}
