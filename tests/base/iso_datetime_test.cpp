/*
 * Checks the ISO date readers and the day writer against fixed tables and against Qt's own
 * formatting. Accepted texts are compared field by field, and refused ones must give an empty
 * optional. The tests share no state, so their order does not matter.
 */
#include "base/iso_datetime.h"

#include <gtest/gtest.h>

using base::parse_iso_datetime;

TEST(IsoDatetime, AcceptedForms)
{
    struct Case {
        const char* text;
        QDate date;
        QTime time;
        // Seconds east of UTC: +02:00 is 2 * 3600 = 7200, and -0530 is -(5 * 3600 + 30 * 60) =
        // -19800. Z gives 0 but a text without a zone gives nullopt, so callers can tell the two
        // apart.
        std::optional<int> offset;
    };
    const Case cases[] = {
        {"2024-03-07", {2024, 3, 7}, {0, 0}, std::nullopt},
        {"20240307", {2024, 3, 7}, {0, 0}, std::nullopt},
        {"2024-W10-4", {2024, 3, 7}, {0, 0}, std::nullopt},
        {"2024W104", {2024, 3, 7}, {0, 0}, std::nullopt},
        {"2024-03-07T14:05:09Z", {2024, 3, 7}, {14, 5, 9}, 0},
        {"2024-03-07 14:05", {2024, 3, 7}, {14, 5}, std::nullopt},
        {"2024-03-07T14", {2024, 3, 7}, {14, 0}, std::nullopt},
        {"2024-03-07T14:05:09.250+02:00", {2024, 3, 7}, {14, 5, 9, 250}, 7200},
        {"2024-03-07T140509-0530", {2024, 3, 7}, {14, 5, 9}, -19800},
        {"2024-03-15T22:30:00-05:00", {2024, 3, 15}, {22, 30}, -18000},
    };
    for (const Case& c : cases) {
        const auto r = parse_iso_datetime(QString::fromLatin1(c.text));
        ASSERT_TRUE(r.has_value()) << c.text;
        EXPECT_EQ(r->date, c.date) << c.text;
        EXPECT_EQ(r->time, c.time) << c.text;
        EXPECT_EQ(r->offset_seconds, c.offset) << c.text;
    }
}

TEST(IsoDatetime, RejectedForms)
{
    // Not just malformed texts: 2024-02-30 has the right shape but names no real day, and 2024-067
    // is an ordinal date, a form this reader refuses.
    for (const char* text : {"", "2024", "2024-03", "2024-067", "2024-02-30", "03/15/2024", "2024-03-07T25:00",
                             "2024-03-07T14.5", " 2024-03-07", "2024-03-07T14:05:09+", "Jan 17 2025"}) {
        EXPECT_FALSE(parse_iso_datetime(QString::fromLatin1(text)).has_value()) << text;
    }
    EXPECT_EQ(base::parse_ymd_loose(u"2025-1-7"), QDate(2025, 1, 7));
    EXPECT_FALSE(base::parse_ymd_loose(u"2025-13-01").has_value());
}

TEST(IsoDayText, WritesEveryDayAsQtsOwnFormatDoes)
{
    // The span crosses 1900 and 2100, which have no February 29, and 2000, which has one.
    for (QDate day(1899, 12, 25); day <= QDate(2101, 1, 5); day = day.addDays(1)) {
        ASSERT_EQ(base::iso_day_text(day), day.toString(QStringLiteral("yyyy-MM-dd")));
    }
    for (const QDate& day : {QDate(0, 1, 1), QDate(1, 2, 3), QDate(999, 12, 31), QDate(9999, 12, 31),
                             QDate(10000, 1, 1), QDate(-1, 6, 15), QDate(-44, 3, 15), QDate()}) {
        EXPECT_EQ(base::iso_day_text(day), day.toString(QStringLiteral("yyyy-MM-dd")));
    }
    EXPECT_EQ(base::iso_day_text(QDate(2026, 1, 16)), QStringLiteral("2026-01-16"));
    EXPECT_TRUE(base::iso_day_text(QDate()).isEmpty());
}
