#include "market/company_earnings_line.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

QDateTime utc(int y, int m, int d, int hh = 12, int mm = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm), Qt::UTC);
}

}  // namespace

TEST(CompanyEarningsLine, ChoosesNextThenRecentThenNothing)
{
    const QDateTime now = utc(2025, 3, 1, 15, 0);
    struct Case {
        std::vector<QDateTime> candidates;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "Earnings: n/a"},
        {{utc(2025, 4, 24), utc(2025, 2, 20)}, "Earnings: 2025-04-24"},
        {{utc(2025, 1, 30)}, "Last earnings: 2025-01-30"},  // exactly 30 days back
        {{utc(2025, 1, 29)}, "Earnings: n/a"},
        {{utc(2025, 3, 1, 0, 30)}, "Earnings: 2025-03-01"},  // earlier today still counts
        {{utc(2025, 2, 1), utc(2025, 2, 20), utc(2025, 2, 10)}, "Last earnings: 2025-02-20"},
        {{utc(2025, 6, 1), utc(2025, 4, 24), utc(2025, 5, 1)}, "Earnings: 2025-04-24"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(market::select_display_earnings_text(c.candidates, now).toStdString(), c.expected);
    }
}

TEST(CompanyEarningsLine, DayBoundaryIsMidnightUtc)
{
    // 21:30 in New York on 2025-01-30 is 02:30 UTC on the 31st.
    const QDateTime evening(QDate(2025, 1, 30), QTime(21, 30), QTimeZone("America/New_York"));
    EXPECT_EQ(market::select_display_earnings_text({evening}, utc(2025, 1, 20)),
              QStringLiteral("Earnings: 2025-01-31"));
}

TEST(FormatEarningsDate, OneValueAsAnEarningsLine)
{
    // Date-times keep their own zone: the evening in New York stays on its own day.
    const QDateTime new_york(QDate(2025, 1, 30), QTime(21, 30), QTimeZone("America/New_York"));
    const QDateTime tokyo(QDate(2025, 1, 31), QTime(6, 0), QTimeZone("Asia/Tokyo"));  // 21:00 UTC the day before
    EXPECT_EQ(market::format_earnings_date(new_york), QStringLiteral("Earnings: 2025-01-30"));
    EXPECT_EQ(market::format_earnings_date(tokyo), QStringLiteral("Earnings: 2025-01-31"));
    EXPECT_EQ(market::format_earnings_date(utc(2025, 4, 24, 0, 0)), QStringLiteral("Earnings: 2025-04-24"));
    EXPECT_EQ(market::format_earnings_date(QDate(2025, 4, 24)), QStringLiteral("Earnings: 2025-04-24"));
    // A date-time or date that cannot write itself is a failure: n/a.
    EXPECT_EQ(market::format_earnings_date(QDateTime()), QStringLiteral("Earnings: n/a"));
    EXPECT_EQ(market::format_earnings_date(QDate()), QStringLiteral("Earnings: n/a"));

    struct Case {
        Json value;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "Earnings: n/a"},
        {"2025-04-24", "Earnings: 2025-04-24"},        // a text stands unchanged
        {"Apr 24, 2025 ", "Earnings: Apr 24, 2025 "},  // not trimmed, not read as a date
        {"", "Earnings: "},
        {1700000000, "Earnings: 1700000000"},  // a count is not read as an instant here
        {1.5, "Earnings: 1.5"},
        {true, "Earnings: True"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(market::format_earnings_date(c.value).toStdString(), c.expected) << c.value.dump();
    }
}
